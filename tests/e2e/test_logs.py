"""Container logs followed over WebSockets."""

import asyncio
import json
import re
import time
from pathlib import Path

import pytest
import websockets

from cluster import refuse
from cluster.objects import obj, pod, workload
from harness import PRESET, eventually

PATIENCE = 30


def run(coroutine):
    return asyncio.run(asyncio.wait_for(coroutine, PATIENCE))


async def receive(ws, count):
    return [json.loads(await ws.recv()) for _ in range(count)]


def following(cluster, count):
    """Waits until the cluster has been asked for `count` logs, which begin with what comes next."""
    eventually(lambda: len(cluster.sent("GET", "/log")) >= count, f"{count} log requests")


def closed_without_message(ws):
    async def wait():
        with pytest.raises(websockets.ConnectionClosed):
            await ws.recv()
    return wait()


def test_a_pods_containers_line_by_line(server, cluster):
    spec = {"containers": [{"name": "a"}, {"name": "b"}], "initContainers": [{"name": "i"}],
            "ephemeralContainers": [{"name": "e"}]}
    cluster.add(obj("Pod", "p", spec=spec))
    cluster.write_log("p", "a", "old 1\nold 2\n")

    async def body():
        async with server.websocket("/ws/namespaces/default/pods/p/logs", since=1, namespace="elsewhere") as ws:
            first = await ws.recv()
            assert first == '{"pod":"p","container":"a","counter":0,"data":"old 2\\n"}'
            server.logged("watching logs", context="test", namespace="default", name="p", since="1")
            following(cluster, 4)
            # What the client says means nothing.
            await ws.send("stop")
            await ws.send(b"\x00")
            await (await ws.ping(b"still there?"))
            for container, text in [("b", "\n"), ("i", "crlf\r\n"), ("e", "bad \xff\xfe byte\n")]:
                cluster.write_log("p", container, text.encode("latin-1"))
                [message] = await receive(ws, 1)
                assert (message["container"], message["data"]) == (container, text.replace("\xff\xfe", "\ufffd\ufffd"))
                assert message["counter"] == "abie".index(container)
            cluster.write_log("p", "a", "half a line ")
            cluster.write_log("p", "a", "and the rest\nlast words")
            cluster.end_log("p", "a")
            assert [m["data"] for m in await receive(ws, 2)] == ["half a line and the rest\n", "last words"]
            # Every follower has ended, and the connection stays open.
            for container in "bie":
                cluster.end_log("p", container)
            await (await ws.ping())

    run(body())
    targets = sorted(r.target for r in cluster.sent("GET", "/log"))
    assert targets == [f"/api/v1/namespaces/default/pods/p/log?container={c}&follow=true&tailLines=1" for c in "abei"]


@pytest.mark.parametrize("kind", ["Deployment", "ReplicaSet", "StatefulSet", "DaemonSet", "Job", "ReplicationController"])
def test_the_pods_behind_a_workload(server, cluster, kind):
    if kind == "ReplicationController":
        owner = obj(kind, "web", spec={"selector": {"app": "web"}})
    else:
        owner = workload(kind, "web")
        owner["spec"]["selector"]["matchExpressions"] = [{"key": "tier", "operator": "NotIn", "values": ["db"]}]
    cluster.add(owner, pod("p1", labels={"app": "web"}, containers=["a", "b"]), pod("p2", labels={"app": "web"}, containers=["a"]),
                pod("p3", labels={"app": "web", "tier": "db" if kind != "ReplicationController" else "x"}, containers=["z"]),
                pod("other", labels={"app": "db"}))
    plural = kind.lower() + "s"
    for pod_name, container in [("p1", "a"), ("p1", "b"), ("p2", "a"), ("p3", "z")]:
        cluster.write_log(pod_name, container, "", previous=True)

    async def body():
        async with server.websocket(f"/ws/namespaces/default/{plural}/web/logs", previous=True) as ws:
            server.logged(f"watching {kind.lower()} logs", name="web")
            following(cluster, 3 + (kind == "ReplicationController"))
            for pod_name, container in [("p1", "a"), ("p1", "b"), ("p2", "a")]:
                cluster.write_log(pod_name, container, f"{pod_name} {container}\n", previous=True)
            messages = await receive(ws, 3)
            assert {(m["pod"], m["container"], m["counter"]) for m in messages} == {("p1", "a", 0), ("p1", "b", 1), ("p2", "a", 2)}

    run(body())
    followed = [r.target.split("?")[0].split("/")[-2] for r in cluster.sent("GET", "/log")]
    expected = {"p1", "p2"} | ({"p3"} if kind == "ReplicationController" else set())
    assert set(followed) == expected
    assert all("previous=true" in r.target for r in cluster.sent("GET", "/log"))


def test_the_running_jobs_of_a_cron_job(server, cluster):
    cluster.add(obj("CronJob", "nightly", spec={"schedule": "@daily"},
                    status={"active": [{"kind": "Job", "name": "j1", "uid": "u1"}, {"kind": "Job", "name": "j2", "uid": "u2"}]}),
                obj("CronJob", "idle", spec={"schedule": "@daily"}),
                pod("j1-a", labels={"controller-uid": "u1"}, containers=["x", "y"]),
                pod("j2-a", labels={"controller-uid": "u2"}, containers=["x"]))

    async def body():
        async with server.websocket("/ws/namespaces/default/cronjobs/nightly/logs") as ws:
            following(cluster, 3)
            cluster.write_log("j2-a", "x", "done\n")
            assert await receive(ws, 1) == [{"pod": "j2-a", "container": "x", "counter": 2, "data": "done\n"}]
        async with server.websocket("/ws/namespaces/default/cronjobs/idle/logs") as ws:
            server.logged("watching cronjob logs", name="idle")
            await (await ws.ping())

    run(body())
    assert [r.query["labelSelector"] for r in cluster.sent("GET", "/pods\\?")] == ["controller-uid=u1", "controller-uid=u2"]


@pytest.mark.parametrize("plural, label", [("taskruns", "tekton.dev/taskRun"), ("pipelineruns", "tekton.dev/pipelineRun")])
def test_the_pods_of_a_tekton_run(server, cluster, plural, label):
    cluster.add(pod("step-1", labels={label: "build"}, containers=["step-clone", "step-make"]), pod("other", labels={label: "test"}))

    async def body():
        async with server.websocket(f"/ws/namespaces/default/{plural}/build/logs") as ws:
            following(cluster, 2)
            cluster.write_log("step-1", "step-make", "compiled\n")
            assert await receive(ws, 1) == [{"pod": "step-1", "container": "step-make", "counter": 1, "data": "compiled\n"}]
        async with server.websocket(f"/ws/namespaces/default/{plural}/not-yet/logs") as ws:
            server.logged(f"watching {plural} logs", name="not-yet")
            await (await ws.ping())

    run(body())
    assert len(cluster.sent("GET", "/log")) == 2


def test_a_slow_client_holds_back_the_log_and_not_memory(start, cluster):
    # Memory that the address sanitizer holds back after it is freed would count as well.
    server = start(kubeconfig=cluster.kubeconfig(), env={"ASAN_OPTIONS": "quarantine_size_mb=0"})
    cluster.add(pod("chatty"))
    # 40 MB, far more than the server may hold. What it costs goes by lines more than by bytes: in
    # lines of 1 KB it took 3 seconds of processor time, which a busy machine stretched past PATIENCE.
    lines, line = 4_000, "x" * 10_000 + "\n"

    def written():
        return int(re.search(r"wchar: (\d+)", Path(f"/proc/{server.process.pid}/io").read_text())[1])

    def stalled():
        before = written()
        time.sleep(0.3)
        return written() == before

    async def body():
        # The client takes one message into its queue, and then reads no more from the socket.
        async with websockets.connect(f"ws://{server.host}:{server.port}/ws/namespaces/default/pods/chatty/logs?context=test",
                                      ping_interval=None, max_queue=1, read_limit=4096) as ws:
            following(cluster, 1)
            before = server.resident_mb
            cluster.write_log("chatty", "main", line * lines)
            await asyncio.to_thread(eventually, stalled, "the server waiting for the client")
            # The thread sanitizer shadows every byte with more.
            assert server.resident_mb < before + 16 * (4 if PRESET == "tsan" else 1)
            for _ in range(lines):
                assert json.loads(await ws.recv())["data"] == line

    run(body())


def test_refusals_before_the_upgrade(server, cluster):
    cluster.add(pod("p"))
    path = "/ws/namespaces/default/pods/p/logs"
    for query, status, reason in [({"context": None}, 400, "model validation error"),
                                  ({"since": "ten"}, 400, "model validation error"),
                                  ({"previous": "maybe"}, 400, "model validation error"),
                                  ({"context": "nowhere"}, 500, "cannot connect to kubernetes")]:
        server.get(path, **query).error(status, reason)
    answer = server.get(path)
    assert (answer.status, answer.text, answer.headers["Sec-Websocket-Version"]) == (400, "Bad Request", "13")
    server.logged('websocket: the "Connection" header has no "upgrade" token', name="p")
    assert not cluster.sent("GET", "/log")


def test_failures_after_the_upgrade(server, cluster):
    cluster.add(pod("two", containers=["ok", "refused"]))
    cluster.intercept("/pods/two/log", refuse(403, "no logs for you"), times=1)

    async def body():
        async with server.websocket("/ws/namespaces/default/pods/missing/logs") as ws:
            await closed_without_message(ws)
        async with server.websocket("/ws/namespaces/default/deployments/missing/logs") as ws:
            await closed_without_message(ws)
        # The refused follower ends alone; which of the two it is depends on who asks first.
        async with server.websocket("/ws/namespaces/default/pods/two/logs") as ws:
            server.logged("cannot watch logs", err="no logs for you")
            following(cluster, 2)
            for container in ("ok", "refused"):
                cluster.write_log("two", container, f"{container}\n")
            [message] = await receive(ws, 1)
            assert message["data"] == f"{message['container']}\n"
        async with server.websocket("/ws/namespaces/default/pods/two/logs", since=-1) as ws:
            eventually(lambda: len([line for line in server.log.splitlines() if "cannot watch logs" in line]) == 3)
            await (await ws.ping())

    run(body())
    server.logged("cannot watch pod logs", name="missing")
    server.logged("cannot watch deployment logs", name="missing", err='deployments.apps "missing" not found')


def test_the_token_counts_in_the_query(start, cluster):
    server = start({"auth.type": "token", "auth.token.password": "secret"}, kubeconfig=cluster.kubeconfig())
    cluster.add(pod("p"))
    assert server.get("/ws/namespaces/default/pods/p/logs", headers={"X-Token": "secret"}).status == 401

    async def body():
        async with server.websocket("/ws/namespaces/default/pods/p/logs", token="secret") as ws:
            following(cluster, 1)
            cluster.write_log("p", "main", "hi\n")
            assert (await receive(ws, 1))[0]["data"] == "hi\n"

    run(body())


def test_threads_and_descriptors_come_back_after_streams_end(server, cluster):
    cluster.add(workload("Deployment", "web"), *(pod(f"p{n}", labels={"app": "web"}, containers=["a", "b"]) for n in range(3)))
    path = "/ws/namespaces/default/deployments/web/logs"

    def at_rest():
        """Connections to the cluster that are kept for reuse hold three descriptors each."""
        return server.threads, server.descriptors - 3 * cluster.open_connections

    async def streams(endings):
        # Counted before the first socket opens: its followers may reach the cluster before the last one opens.
        asked = len(cluster.sent("GET", "/log"))
        sockets = [await server.websocket(path) for _ in endings]
        await asyncio.to_thread(following, cluster, asked + 6 * len(sockets))
        for n in range(3):
            cluster.write_log(f"p{n}", "a", "line\n")
        for ws, ending in zip(sockets, endings):
            assert len(await receive(ws, 3)) == 3
            await ws.close() if ending == "close" else ws.transport.abort()

    run(streams(["close"]))
    before = eventually(lambda: server.connections == 0 and at_rest())

    run(streams(["close", "vanish"] * 4))
    for n in range(3):
        cluster.end_log(f"p{n}", "a")
        cluster.end_log(f"p{n}", "b")

    async def ended_by_the_server():
        async with server.websocket(path) as ws:
            await asyncio.to_thread(server.logged, "watching deployment logs")
            await (await ws.ping())
        async with server.websocket("/ws/namespaces/default/pods/missing/logs") as ws:
            await closed_without_message(ws)

    run(ended_by_the_server())
    eventually(lambda: server.connections == 0 and all(now <= then for now, then in zip(at_rest(), before)),
               "the threads and descriptors back where they were")
