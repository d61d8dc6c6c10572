"""A shell in a container, over a WebSocket, and the real kubectl against the test cluster's exec."""

import asyncio
import os
import socket
import struct
import subprocess
import time

import pytest
import websockets
import yaml

from cluster.objects import pod
from harness import AGENT, eventually
from harness.server import PATIENCE, TOOLS

# How long the server lets a shell run on once its client has gone, and what is allowed beyond.
GRACE = 3
MARGIN = 5


def terminal(server, pod_name="web", **query):
    url = f"ws://{server.host}:{server.port}" + server.target(f"/ws/namespaces/default/pods/{pod_name}/exec", **query)
    return websockets.connect(url, ping_interval=None, max_size=None, open_timeout=PATIENCE)


async def until(ws, text):
    """Everything that arrives up to and including `text`."""
    seen = ""
    while text not in seen:
        message = await asyncio.wait_for(ws.recv(), PATIENCE)
        assert isinstance(message, str)
        seen += message
    return seen


async def closed(ws):
    """What arrives until the server closes the socket."""
    seen = ""
    with pytest.raises(websockets.ConnectionClosed):
        while True:
            seen += await asyncio.wait_for(ws.recv(), PATIENCE)
    return seen


def test_a_shell_runs_on_a_terminal_until_it_exits(server, cluster):
    cluster.add(pod("web"))

    async def session():
        async with terminal(server, shell="sh") as ws:
            await ws.send("tty; echo $((6*7)); echo oops >&2\n")
            seen = await until(ws, "oops\r\n")
            assert "/dev/pts/" in seen and "42\r\n" in seen
            big = "x" * 100_000
            # The terminal echoes the line at once, before the shell has run stty: a cooked terminal
            # would drop the input past its line limit, so the shell's own word is waited for.
            await ws.send("stty raw -echo; echo raw$((6*7)); head -c 100000 | wc -c\n")
            await until(ws, "raw42")
            await ws.send(big)
            assert "100000" in await until(ws, "100000")
            await ws.send("exit\n")
            await closed(ws)

    asyncio.run(session())
    server.logged("exec pod", context="test", namespace="default", name="web", container="")
    sent = cluster.sent("POST", "/pods/web/exec")[0]
    assert sent.query_values == {"command": ["sh"], "stdin": ["true"], "stdout": ["true"], "stderr": ["true"], "tty": ["true"]}
    assert sent.header("user-agent") == AGENT
    assert "error running exec command" not in server.log


def test_output_is_always_valid_utf8(server, cluster):
    cluster.add(pod("web"))

    async def session():
        async with terminal(server, shell="sh") as ws:
            # A character split between two writes, and a byte that begins none.
            await ws.send(r"printf '<\303'; sleep 0.2; printf '\251>\377!\n'; exit" + "\n")
            assert "<é>\ufffd!" in await closed(ws)

    asyncio.run(session())


@pytest.mark.parametrize("ending, fails", [("exit 3\n", True), (b"binary", False), (None, False)])
def test_the_socket_closes_when_the_shell_ends(server, cluster, ending, fails):
    cluster.add(pod("web"))
    server.get("/healthz").ok()
    before = server.threads, server.descriptors

    async def session():
        async with terminal(server, shell="sh") as ws:
            await ws.send("echo ready\n")
            await until(ws, "ready\r\n")
            if ending is None:
                return  # the browser goes: the shell gets 0x04 and ends
            await ws.send(ending)
            await closed(ws)

    asyncio.run(session())
    if fails:
        server.logged("error running exec command")
    eventually(lambda: (server.threads, server.descriptors) <= before, "threads and descriptors being back")
    assert ("error running exec command" in server.log) == fails


async def paste_until_held_back(ws):
    """Pastes lines until the server takes no more: what the command does not read fills the
    cluster's buffers, then the server's queue for the cluster, and then the socket."""
    lines = ("y" * 63 + "\n") * (1 << 14)  # 1 MiB; a terminal keeps whole lines for the command
    for _ in range(256):
        try:
            await asyncio.wait_for(ws.send(lines), 2)
        except asyncio.TimeoutError:
            return
    pytest.fail("the paste was never held back")


@pytest.mark.parametrize("line, paste, leaving, cut", [
    ("exec sleep 1000", False, "close", True),
    ("stty raw; exec sleep 1000", False, "reset", True),  # a full-screen program takes 0x04 as a key
    ("exec sleep 1000", True, "reset", True),  # the cluster reads no more input, and holds the server back
    ("sleep 1; exit 3", False, "close", False),  # ends by itself, within the grace, as ever
])
def test_a_terminal_whose_client_has_gone_ends_whatever_its_shell_does(server, cluster, line, paste, leaving, cut):
    cluster.add(pod("web"))
    server.get("/healthz").ok()
    before = server.threads, server.descriptors
    gone = None

    async def session():
        nonlocal gone
        ws = await terminal(server, shell="sh")
        await ws.send(f"echo started; {line}\n")
        await until(ws, "started\r\n")
        if paste:
            await paste_until_held_back(ws)
        gone = time.monotonic()
        if leaving == "close":
            await ws.close()
        else:
            ws.transport.get_extra_info("socket").setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
            ws.transport.abort()

    asyncio.run(session())
    [exec_session] = cluster.spdy_sessions
    eventually(lambda: exec_session.closed.is_set() and (server.threads, server.descriptors) <= before,
               "the exec connection closed, and threads and descriptors being back",
               within=gone + GRACE + MARGIN - time.monotonic())
    if cut:
        server.logged("closed exec session: the client has gone", namespace="default", name="web", container="")
        assert "error running exec command" not in server.log
    else:
        server.logged("error running exec command", error="command terminated with non-zero exit code: exit status 3")
        assert "closed exec session" not in server.log


@pytest.mark.parametrize("query", [{"shell": ""}, {"shell": "sh", "container": "nope"}, {"shell": "no-such-shell"}])
def test_a_command_that_cannot_run_closes_the_socket(server, cluster, query):
    cluster.add(pod("web"))

    async def session():
        async with terminal(server, **query) as ws:
            await closed(ws)

    asyncio.run(session())
    server.logged("error running exec command")


def test_refusals_come_before_the_upgrade(server, cluster):
    cluster.add(pod("web"))
    answer = server.get("/ws/namespaces/default/pods/web/exec", context=None, shell="sh")
    assert answer.error(400, "model validation error")
    answer = server.get("/ws/namespaces/default/pods/web/exec", context="nowhere", shell="sh")
    assert answer.error(500, "cannot connect to kubernetes")
    assert not cluster.sent("POST", "exec")


def test_the_real_kubectl_execs_in_the_test_cluster(cluster, tmp_path):
    cluster.add(pod("web"))
    config = tmp_path / "config"
    config.write_text(yaml.safe_dump(cluster.kubeconfig()))
    env = {**os.environ, "KUBECONFIG": str(config), "KUBECTL_REMOTE_COMMAND_WEBSOCKETS": "false"}
    kubectl = str(TOOLS / "kubectl")
    done = subprocess.run([kubectl, "exec", "web", "--", "sh", "-c", "echo out; echo err >&2; exit 3"],
                          env=env, capture_output=True, text=True, timeout=PATIENCE)
    assert (done.returncode, done.stdout) == (3, "out\n")
    assert done.stderr == "err\ncommand terminated with exit code 3\n"
    done = subprocess.run([kubectl, "exec", "-i", "web", "--", "cat"], input="piped\n", env=env,
                          capture_output=True, text=True, timeout=PATIENCE)
    assert (done.returncode, done.stdout) == (0, "piped\n")
