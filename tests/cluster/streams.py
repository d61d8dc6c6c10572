"""The pod subresources that upgrade to SPDY: "portforward" carries connections to ports of this
machine (a pod's port N is 127.0.0.1:N), and "exec" runs the command here, on a pseudo-terminal
when asked for one. Both speak as the real server does: see spdy.py."""

import asyncio
import contextlib
import fcntl
import json
import os
import pty
import signal
import struct
import termios

from . import spdy
from .api import subresource
from .wire import Refusal

EXEC_PROTOCOLS = ("v4.channel.k8s.io", "v3.channel.k8s.io", "v2.channel.k8s.io", "channel.k8s.io")
FORWARD_PROTOCOLS = ("portforward.k8s.io",)
# How long one way of a forwarded connection may go on after the other has ended.
PAIR_GRACE = 1.0


def _running_pod(call):
    pod = call.stored()
    if pod.get("status", {}).get("phase") != "Running":
        raise Refusal(400, "BadRequest", f"pod {call.name} is not running")
    return pod


async def _upgrade(call, supported):
    request = call.request
    if (request.header("upgrade") or "").lower() != "spdy/3.1":
        raise Refusal(400, "BadRequest", "Upgrade request required")
    protocol = spdy.choose_protocol(request, supported)
    if protocol is None:
        raise Refusal(403, "Forbidden", "unable to upgrade: no protocol in common")
    request.write_head(101, {"Connection": "Upgrade", "Upgrade": "SPDY/3.1",
                             "X-Stream-Protocol-Version": protocol})
    await request.writer.drain()
    return protocol


async def _pump_to_stream(reader, stream):
    """The pod's side to the client, then FIN."""
    try:
        while piece := await reader.read(32 * 1024):
            stream.write(piece)
            await stream.session.drain()
    except (ConnectionError, OSError):
        pass
    stream.close()


async def _pump_from_stream(stream, writer):
    """The client's side to the pod; at its FIN the pod's socket is half-closed."""
    broken = False
    while piece := await stream.read():
        if broken:
            continue  # dropped, so that the connection's other streams go on
        try:
            writer.write(piece)
            await writer.drain()
        except (ConnectionError, OSError):
            broken = True
    if not broken and writer.can_write_eof():
        try:
            writer.write_eof()
        except (ConnectionError, OSError):
            pass


async def _forward(call, pair):
    error, stream = pair["error"], pair["data"]
    port = int(stream.headers.get("port", "0"))
    try:
        reader, writer = await asyncio.open_connection("127.0.0.1", port)
    except OSError as failure:
        error.write(f"error forwarding port {port} to pod {call.name}, uid : failed to connect to "
                    f"localhost:{port} inside namespace: {failure}".encode())
        error.close()
        stream.close()
        while await stream.read():
            pass
        return
    pumps = [asyncio.ensure_future(_pump_to_stream(reader, stream)),
             asyncio.ensure_future(_pump_from_stream(stream, writer))]
    try:
        # Once one way has ended the other is given a moment, as the real server does, and then the
        # pair ends: the error stream's FIN tells the client so.
        _, waiting = await asyncio.wait(pumps, return_when=asyncio.FIRST_COMPLETED)
        if waiting:
            await asyncio.wait(waiting, timeout=PAIR_GRACE)
    finally:
        for pump in pumps:
            pump.cancel()
        await asyncio.gather(*pumps, return_exceptions=True)
        writer.close()
        stream.close()
        error.close()


@subresource("portforward", "pods")
async def _portforward(call):
    _running_pod(call)
    await _upgrade(call, FORWARD_PROTOCOLS)
    pairs, tasks = {}, set()

    def on_stream(stream):
        request_id = stream.headers.get("requestid", "")
        pair = pairs.setdefault(request_id, {})
        pair[stream.headers.get("streamtype")] = stream
        if "error" in pair and "data" in pair:
            del pairs[request_id]
            task = asyncio.ensure_future(_forward(call, pair))
            tasks.add(task)
            task.add_done_callback(tasks.discard)

    session = spdy.Session(call.request.reader, call.request.writer, on_stream)
    call.cluster.spdy_sessions.append(session)
    try:
        await session.run()
    finally:
        for task in list(tasks):
            task.cancel()
        await asyncio.gather(*tasks, return_exceptions=True)
        call.request.writer.close()


def _exec_status(code, failure=None):
    if failure:
        return {"metadata": {}, "status": "Failure", "message": failure, "reason": "InternalError",
                "details": {"causes": [{"message": failure}]}}
    if code == 0:
        return {"metadata": {}, "status": "Success"}
    return {"metadata": {}, "status": "Failure",
            "message": f"command terminated with non-zero exit code: exit status {code}",
            "reason": "NonZeroExitCode",
            "details": {"causes": [{"reason": "ExitCode", "message": str(code)}]}}


def _exec_options(call, pod):
    query = call.request.query_values
    flag = lambda key: query.get(key, ["false"])[0] in ("true", "1")  # noqa: E731
    containers = [c["name"] for c in pod["spec"]["containers"]]
    container = query.get("container", [""])[0]
    if not container:
        if len(containers) != 1:
            raise Refusal(400, "BadRequest", f"a container name must be specified for pod {call.name}, "
                                             f"choose one of: [{' '.join(containers)}]")
        container = containers[0]
    elif container not in containers:
        raise Refusal(400, "BadRequest", f"container {container} is not valid for pod {call.name}")
    return {"command": query.get("command", []), "container": container, "stdin": flag("stdin"),
            "stdout": flag("stdout"), "stderr": flag("stderr"), "tty": flag("tty")}


def _end(process):
    """Ends a command that is still running, with whatever it started, as a node does when the
    command's connection has gone: a command that ignores the end of its input runs until then."""
    if process.returncode is None:
        with contextlib.suppress(ProcessLookupError):
            os.killpg(process.pid, signal.SIGKILL)


async def _run(options, streams, tty_size):
    """Runs the command; returns its exit code, or the text of why it could not start. Cancelled, it
    ends the command."""
    command = options["command"]
    if not command or not command[0]:
        return None, 'exec: "": executable file not found in $PATH'
    if options["tty"]:
        leader, follower = pty.openpty()
        fcntl.ioctl(follower, termios.TIOCSWINSZ, struct.pack("HHHH", *tty_size, 0, 0))
        try:
            process = await asyncio.create_subprocess_exec(
                *command, stdin=follower, stdout=follower, stderr=follower, start_new_session=True,
                preexec_fn=lambda: fcntl.ioctl(0, termios.TIOCSCTTY, 0))
        except OSError as failure:
            os.close(leader)
            return None, f"exec: {command[0]!r}: {failure.strerror}"
        finally:
            os.close(follower)
        return await _serve_terminal(process, leader, streams), None
    try:
        process = await asyncio.create_subprocess_exec(
            *command, stdin=asyncio.subprocess.PIPE, stdout=asyncio.subprocess.PIPE,
            stderr=asyncio.subprocess.PIPE, start_new_session=True)
    except OSError as failure:
        return None, f"exec: {command[0]!r}: {failure.strerror}"

    async def feed():
        stdin = streams.get("stdin")
        while stdin and (piece := await stdin.read()):
            process.stdin.write(piece)
            await process.stdin.drain()
        process.stdin.close()

    async def relay(pipe, name):
        while piece := await pipe.read(32 * 1024):
            if name in streams:
                streams[name].write(piece)

    feeding = asyncio.ensure_future(feed())
    try:
        await asyncio.gather(relay(process.stdout, "stdout"), relay(process.stderr, "stderr"))
        return await process.wait(), None
    finally:
        feeding.cancel()
        _end(process)


async def _serve_terminal(process, leader, streams):
    loop = asyncio.get_running_loop()
    output = asyncio.Queue()
    os.set_blocking(leader, False)

    def readable():
        try:
            piece = os.read(leader, 32 * 1024)
        except OSError:
            piece = b""
        if not piece:
            loop.remove_reader(leader)
        output.put_nowait(piece)

    loop.add_reader(leader, readable)

    async def feed():
        stdin = streams.get("stdin")
        while stdin and (piece := await stdin.read()):
            while piece:
                try:
                    piece = piece[os.write(leader, piece):]
                except BlockingIOError:
                    await asyncio.sleep(0.001)

    async def resize():
        buffered = b""
        while piece := await streams["resize"].read():
            buffered += piece
            while b"}" in buffered:
                message, _, buffered = buffered.partition(b"}")
                size = json.loads(message + b"}")
                fcntl.ioctl(leader, termios.TIOCSWINSZ, struct.pack("HHHH", size["Height"], size["Width"], 0, 0))

    helpers = [asyncio.ensure_future(feed())]
    if "resize" in streams:
        helpers.append(asyncio.ensure_future(resize()))
    try:
        while piece := await output.get():
            streams["stdout"].write(piece)
            await streams["stdout"].session.drain()
        return await process.wait()
    finally:
        loop.remove_reader(leader)
        os.close(leader)
        for helper in helpers:
            helper.cancel()
        _end(process)


@subresource("exec", "pods")
async def _exec(call):
    options = _exec_options(call, _running_pod(call))
    protocol = await _upgrade(call, EXEC_PROTOCOLS)
    wanted = {"error"} | {name for name in ("stdin", "stdout") if options[name]}
    if options["stderr"] and not options["tty"]:
        wanted.add("stderr")
    if options["tty"] and protocol in ("v4.channel.k8s.io", "v3.channel.k8s.io"):
        wanted.add("resize")
    streams, complete = {}, asyncio.Event()

    def on_stream(stream):
        streams[stream.headers.get("streamtype")] = stream
        if wanted <= streams.keys():
            complete.set()

    session = spdy.Session(call.request.reader, call.request.writer, on_stream)
    call.cluster.spdy_sessions.append(session)
    reading = asyncio.ensure_future(session.run())
    try:
        # Nothing starts before every stream exists, the resize stream included.
        done, _ = await asyncio.wait([asyncio.ensure_future(complete.wait()), reading],
                                     return_when=asyncio.FIRST_COMPLETED)
        if not complete.is_set():
            return
        running = asyncio.ensure_future(_run(options, streams, (24, 80)))
        # The command goes with its connection: once the client has gone, nobody waits for it.
        await asyncio.wait([running, reading], return_when=asyncio.FIRST_COMPLETED)
        if not running.done():
            running.cancel()
            await asyncio.gather(running, return_exceptions=True)
            return
        code, failure = running.result()
        status = _exec_status(code, failure)
        if protocol == "v4.channel.k8s.io":
            streams["error"].write(json.dumps(status, separators=(",", ":")).encode())
        elif status["status"] != "Success":
            streams["error"].write(status["message"].encode())
        # The real server ends with resets, never FIN, and then says GOAWAY.
        for stream in list(streams.values()):
            stream.reset()
        session.go_away()
        await session.drain()
    except (ConnectionError, OSError):
        pass
    finally:
        reading.cancel()
        await asyncio.gather(reading, return_exceptions=True)
        call.request.writer.close()
