"""Local port forwards into pods, workloads and services, and the tables that show them."""

import contextlib
import hashlib
import os
import re
import socket
import subprocess
import threading
import time

import pytest
import yaml

from cluster.objects import obj, pod, workload
from harness import PRESET, eventually
from harness.server import TOOLS

# Big enough to show that nothing is kept whole in memory; VELTRANE_FORWARD_MB makes it larger.
TRANSFER_MB = int(os.environ.get("VELTRANE_FORWARD_MB", "500"))


class PodPort:
    """A TCP server on loopback, standing for a pod's port. `serve` handles one connection."""

    def __init__(self, serve):
        self.listener = socket.create_server(("127.0.0.1", 0), backlog=256)
        self.port = self.listener.getsockname()[1]
        self.accepted = 0
        threading.Thread(target=self._accept, args=(serve,), daemon=True).start()

    def _accept(self, serve):
        with contextlib.suppress(OSError):
            while True:
                connection, _ = self.listener.accept()
                self.accepted += 1
                threading.Thread(target=self._one, args=(serve, connection), daemon=True).start()

    @staticmethod
    def _one(serve, connection):
        with connection, contextlib.suppress(OSError):
            serve(connection)

    def close(self):
        self.listener.close()


def echo(connection):
    """Sends back what comes, and finishes when the other side has."""
    while data := connection.recv(65536):
        connection.sendall(data)
    connection.shutdown(socket.SHUT_WR)


def pattern(size):
    """`size` bytes that are not all alike, in pieces."""
    block = hashlib.sha256(b"seed").digest() * 2048  # 64 KiB
    while size > 0:
        piece = block[:size]
        size -= len(piece)
        yield piece


def receive_all(connection):
    digest, count = hashlib.sha256(), 0
    while data := connection.recv(1 << 20):
        digest.update(data)
        count += len(data)
    return count, digest.hexdigest()


def expected(size):
    digest = hashlib.sha256()
    for piece in pattern(size):
        digest.update(piece)
    return size, digest.hexdigest()


@pytest.fixture
def pod_port():
    ports = []

    def make(serve=echo):
        ports.append(PodPort(serve))
        return ports[-1].port

    yield make
    for port in ports:
        port.close()


@pytest.fixture
def closed_port():
    """A port of loopback that refuses connections. Its socket is bound and never listens, so that no
    listener of a test beside this one can take the port, as it could once a listener had closed."""
    with socket.socket() as reserved:
        reserved.bind(("127.0.0.1", 0))
        yield reserved.getsockname()[1]


@pytest.fixture
def lean_server(cluster, start):
    """A server whose memory can be measured: the address sanitizer keeps nothing that is freed."""
    return start(kubeconfig=cluster.kubeconfig(), env={"ASAN_OPTIONS": "quarantine_size_mb=0"})


# The thread sanitizer shadows every byte with more.
MOST_RESIDENT_MB = 200 * (4 if PRESET == "tsan" else 1)


def start_forward(server, kind, name, port, namespace="default"):
    return server.post(f"/api/portforward/{namespace}/{kind}/{name}/{port}").ok()


def local(forward):
    return socket.create_connection(("127.0.0.1", forward["localPort"]), timeout=60)


def exchange(forward, data=b"hello"):
    """Sends `data`, half-closes, and returns all that comes back. Where the pod's port refuses, send
    nothing: the forward may have closed the connection by the time the bytes arrive, and TCP answers
    them with a reset."""
    with local(forward) as connection:
        connection.sendall(data)
        connection.shutdown(socket.SHUT_WR)
        return receive_all_bytes(connection)


def receive_all_bytes(connection):
    received = b""
    while data := connection.recv(65536):
        received += data
    return received


def refuses(port):
    try:
        socket.create_connection(("127.0.0.1", port), timeout=5).close()
    except ConnectionRefusedError:
        return True
    return False


def test_a_pod_forward_carries_connections_and_is_listed(server, cluster, pod_port):
    port = pod_port()
    cluster.add(pod("web"))
    assert server.get("/api/portforward").ok() == []
    empty = server.get("/api/portforward", table=True).ok()
    assert (len(empty["columnDefinitions"]), empty["rows"]) == (8, None)

    forward = start_forward(server, "pods", "web", port)
    assert list(forward) == ["id", "containerPort", "context", "kind", "localPort", "name", "namespace", "podname"]
    assert forward["id"] == f"test:default:pods:web:{port}"
    assert (forward["containerPort"], forward["podname"]) == (str(port), "web")
    for n in range(3):
        assert exchange(forward, b"ping %d" % n) == b"ping %d" % n
    # Over IPv6 as well, at the same port.
    with socket.create_connection(("::1", forward["localPort"]), timeout=60) as connection:
        connection.sendall(b"six")
        connection.shutdown(socket.SHUT_WR)
        assert receive_all_bytes(connection) == b"six"

    assert server.get("/api/portforward").ok() == [forward]
    table = server.get("/api/portforward", table=True).ok()
    assert [c["name"] for c in table["columnDefinitions"]] == [
        "Name", "Context", "Namespace", "Container Port", "Local Port", "Pod Name", "Kind", "Service Port"]
    assert table["rows"] == [{"cells": ["web", "test", "default", str(port), forward["localPort"], "web", "pods", None],
                              "object": {"metadata": {"name": "web", "namespace": "default", "creationTimestamp": None}}}]
    assert server.get("/api/filteredportforward/pods").ok() == [forward]
    assert server.get("/api/portforward/default/pods/web").ok() == [forward]
    assert server.get("/api/filteredportforward/services").error(500, "cannot retrieve port forward") == \
        "No port-forwards were found"
    server.logged("starts portforward", context="test", name="web", port=str(port))


def test_a_hundred_connections_at_once(server, cluster, pod_port):
    cluster.add(pod("web"))
    forward = start_forward(server, "pods", "web", pod_port())
    results = [None] * 100

    def one(n):
        data = os.urandom(64 * 1024 + n)
        results[n] = exchange(forward, data) == data

    threads = [threading.Thread(target=one, args=(n,)) for n in range(100)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    assert all(results)


def test_large_transfers_both_ways_at_once_byte_for_byte(lean_server, cluster, pod_port):
    server = lean_server
    size = TRANSFER_MB << 20
    uploaded = {}

    def sink(connection):
        uploaded["got"] = receive_all(connection)

    def source(connection):
        for piece in pattern(size):
            connection.sendall(piece)

    cluster.add(pod("sink", containers=[{"name": "main"}]), pod("source"))
    up = start_forward(server, "pods", "sink", pod_port(sink))
    down = start_forward(server, "pods", "source", pod_port(source))
    downloaded = {}

    def download():
        with local(down) as connection:
            downloaded["got"] = receive_all(connection)

    reader = threading.Thread(target=download)
    reader.start()
    with local(up) as connection:
        for piece in pattern(size):
            connection.sendall(piece)
        connection.shutdown(socket.SHUT_WR)
        connection.recv(1)  # the pod's side closes once it has all
    reader.join()
    assert downloaded["got"] == expected(size)
    assert eventually(lambda: uploaded.get("got")) == expected(size)
    assert server.resident_mb < MOST_RESIDENT_MB


def test_a_slow_reader_holds_back_the_sender(lean_server, cluster, pod_port):
    server = lean_server
    progress = {"sent": 0, "since": None}  # since when the pod's side has waited to send

    def flood(connection):
        for piece in pattern(1 << 30):
            progress["since"] = time.monotonic()
            connection.sendall(piece)
            progress["since"] = None
            progress["sent"] += len(piece)

    cluster.add(pod("web"))
    forward = start_forward(server, "pods", "web", pod_port(flood))
    with local(forward) as connection:
        connection.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 64 * 1024)
        connection.recv(1)
        # Nobody reads: the buffers on the way fill, and then the pod's side has to wait.
        eventually(lambda: (since := progress["since"]) and time.monotonic() - since > 1, "the sender waiting")
        assert progress["sent"] < 64 << 20
        assert server.resident_mb < MOST_RESIDENT_MB
        server.get("/healthz").ok()


def test_an_upload_waits_while_the_api_server_reads_nothing(lean_server, cluster, pod_port):
    server = lean_server
    received = {"count": 0}

    def sink(connection):
        digest = hashlib.sha256()
        while data := connection.recv(1 << 20):
            digest.update(data)
            received["count"] += len(data)
        received["got"] = received["count"], digest.hexdigest()

    cluster.add(pod("sink"))
    forward = start_forward(server, "pods", "sink", pod_port(sink))
    piece = hashlib.sha256(b"seed").digest() * 128  # 4 KiB
    progress = {"pieces": 0, "since": None, "stop": False}  # since when the client has waited to send

    def trickle(connection):
        # Pieces apart from each other go to the API server in small writes, and many come behind
        # the one that TLS could not finish.
        while not progress["stop"]:
            progress["since"] = time.monotonic()
            connection.sendall(piece)
            progress["since"] = None
            progress["pieces"] += 1
            time.sleep(0.0005)

    with local(forward) as connection:
        connection.sendall(piece)
        progress["pieces"] += 1
        # The streams are open once a byte is through; then the API server stops reading.
        eventually(lambda: received["count"], "the forward carrying")
        [session] = cluster.spdy_sessions
        cluster.hold_reading(session)
        sender = threading.Thread(target=trickle, args=(connection,))
        sender.start()
        eventually(lambda: (since := progress["since"]) and time.monotonic() - since > 1, "the client waiting")
        assert server.resident_mb < MOST_RESIDENT_MB
        cluster.hold_reading(session, held=False)
        progress["stop"] = True
        sender.join()
        connection.shutdown(socket.SHUT_WR)
        connection.recv(1)  # the pod's side closes once it has all
    pieces = progress["pieces"]
    assert eventually(lambda: received.get("got")) == (pieces * len(piece), hashlib.sha256(piece * pieces).hexdigest())


def test_a_malformed_frame_or_a_refused_upgrade_ends_that_forward_alone(server, cluster, pod_port):
    async def oversized(request):
        request.write_head(101, {"Connection": "Upgrade", "Upgrade": "SPDY/3.1",
                                 "X-Stream-Protocol-Version": "portforward.k8s.io"})
        request.writer.write(b"\x80\x03\x00\x01\x00\xff\xff\xff")
        await request.writer.drain()
        await request.reader.read()

    port = pod_port()
    cluster.add(pod("web"), pod("bad"), pod("pending", phase="Pending"))
    cluster.intercept("/pods/bad/portforward", oversized)
    start_forward(server, "pods", "bad", port)
    server.logged("lost connection to pod", error="SPDY frame of 16777215 bytes is too large")
    answer = server.post(f"/api/portforward/default/pods/pending/{port}")
    assert answer.error(500, "cannot start port forward") == "pod pending is not running"
    assert exchange(start_forward(server, "pods", "web", port)) == b"hello"


def test_an_aborted_download_or_a_closed_port_ends_that_connection_alone(server, cluster, pod_port, closed_port):
    def endless(connection):
        for piece in pattern(1 << 40):
            connection.sendall(piece)

    cluster.add(pod("flood"), pod("web"), pod("nothing"))
    flood = start_forward(server, "pods", "flood", pod_port(endless))
    web = start_forward(server, "pods", "web", pod_port())
    nothing = start_forward(server, "pods", "nothing", closed_port)

    for _ in range(3):
        with local(flood) as connection:
            connection.recv(1 << 20)
            connection.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, b"\1\0\0\0\0\0\0\0")  # a reset
        assert exchange(web) == b"hello"
        with local(flood) as connection:
            assert len(connection.recv(1 << 16)) > 0
    for _ in range(3):
        assert exchange(nothing, b"") == b""
    server.logged("an error occurred forwarding a connection", port=str(closed_port))
    assert exchange(web) == b"hello"


def test_a_start_replaces_the_forward_of_its_key_and_a_stop_ends_it(server, cluster, pod_port):
    first_port, second_port = pod_port(), pod_port()
    cluster.add(pod("web"))
    first = start_forward(server, "pods", "web", first_port)
    other = start_forward(server, "pods", "web", second_port)
    again = start_forward(server, "pods", "web", first_port)
    assert eventually(lambda: refuses(first["localPort"]))
    assert again["localPort"] != first["localPort"]
    assert server.get("/api/portforward").ok() == [other, again]
    assert exchange(again) == b"hello"

    # A restart that fails has still stopped the one before.
    cluster.delete("pods", "web")
    failed = server.post(f"/api/portforward/default/pods/web/{first_port}")
    assert failed.error(500, "cannot start port forward") == 'pods "web" not found'
    assert refuses(again["localPort"])
    assert server.get("/api/portforward").ok() == [other]

    for port in (f"0{second_port}", "1"):
        assert server.delete(f"/api/portforward/default/pods/web/{port}").status == 200
    assert exchange(other) == b"hello"
    answer = server.delete(f"/api/portforward/default/pods/web/{second_port}")
    assert (answer.status, answer.text) == (200, "")
    assert refuses(other["localPort"])
    assert server.get("/api/portforward").ok() == []


def test_a_lost_forward_stays_listed(server, cluster, pod_port):
    cluster.add(pod("web"))
    forward = start_forward(server, "pods", "web", pod_port())
    assert exchange(forward) == b"hello"
    cluster.stop()
    server.logged("lost connection to pod")
    assert eventually(lambda: refuses(forward["localPort"]))
    assert server.get("/api/portforward").ok() == [forward]


@pytest.mark.parametrize("text", ["{}", "0x{:x}", "0o{:o}", "0{:o}", "{}_{}"])
def test_port_texts(server, cluster, pod_port, text):
    port = pod_port()
    cluster.add(pod("web"))
    written = text.format(port, port) if text != "{}_{}" else f"{str(port)[:2]}_{str(port)[2:]}"
    forward = start_forward(server, "pods", "web", written)
    assert forward["containerPort"] == str(port)


@pytest.mark.parametrize("text", ["0", "65536", "-80", "abc", "8__0", "99999999999"])
def test_ports_out_of_range(server, cluster, text):
    cluster.add(pod("web"))
    answer = server.post(f"/api/portforward/default/pods/web/{text}")
    assert answer.error(500, "cannot start port forward") == "The port is outside of range [1-65535]"
    assert not cluster.sent("POST", "portforward")
    # A failure is logged with its error alone, like that of any other route.
    assert server.logged("cannot start port forward").keys() == {"time", "level", "msg", "error"}


def test_workloads_forward_to_their_first_pod_by_the_whole_selector(server, cluster, pod_port):
    port = pod_port()
    selector = {"matchLabels": {"app": "web"}, "matchExpressions": [{"key": "tier", "operator": "In", "values": ["front"]}]}
    cluster.add(workload("Deployment", "web", selector=selector),
                pod("back", labels={"app": "web", "tier": "back"}),
                pod("front", labels={"app": "web", "tier": "front"}, phase="Running"),
                workload("StatefulSet", "empty", labels={"app": "none"}))
    forward = start_forward(server, "deployments", "web", port)
    assert (forward["podname"], forward["kind"], forward["id"]) == ("front", "deployments", f"test:default:deployments:web:{port}")
    assert exchange(forward) == b"hello"
    answer = server.post(f"/api/portforward/default/statefulsets/empty/{port}")
    assert answer.error(500, "cannot start port forward") == "The kubernetes object has no active pods"
    answer = server.post(f"/api/portforward/default/jobs/missing/{port}")
    assert answer.error(500, "cannot start port forward") == 'jobs.batch "missing" not found'


def test_services_forward_to_the_target_port_of_a_ready_pod(server, cluster, pod_port):
    numbered, named = pod_port(), pod_port()
    ports = [{"port": 80, "targetPort": numbered, "protocol": "TCP"},
             {"name": "secure", "port": 443, "targetPort": "https", "protocol": "TCP", "appProtocol": "https"}]
    containers = [{"name": "main", "ports": [{"name": "https", "containerPort": named, "protocol": "TCP"}]}]
    cluster.add(obj("Service", "web", spec={"selector": {"app": "web"}, "ports": ports}),
                obj("Service", "idle", spec={"selector": {"app": "idle"}, "ports": ports}),
                pod("unready", labels={"app": "web"}, ready=False),
                pod("ready", labels={"app": "web"}, containers=containers),
                pod("init", labels={"app": "idle"}, ready=False))
    plain = start_forward(server, "services", "web", 80)
    assert (plain["id"], plain["podname"], plain["servicePort"]) == (f"test:default:services:web:{numbered}", "ready", 80)
    secure = start_forward(server, "services", "web", 443)
    assert secure["containerPort"] == str(named)
    assert exchange(plain) == b"hello" and exchange(secure) == b"hello"
    assert server.get("/api/filteredportforward/pods").status == 500

    # The key holds the service port: a stop by the container port leaves the forward running.
    server.delete(f"/api/portforward/default/services/web/{numbered}")
    assert exchange(plain) == b"hello"
    server.delete("/api/portforward/default/services/web/80")
    assert refuses(plain["localPort"])

    failures = {"web/8080": "The service port name was not found", "idle/80": "The kubernetes object has no active pods"}
    for path, message in failures.items():
        assert server.post(f"/api/portforward/default/services/{path}").error(500, "cannot start port forward") == message
    cluster.update(pod("ready", labels={"app": "web"}))
    answer = server.post("/api/portforward/default/services/web/443")
    assert answer.error(500, "cannot start port forward") == "The pod port name was not found"


def test_port_tables(server, cluster, pod_port):
    port = pod_port()
    containers = [{"name": "main", "ports": [{"name": "http", "containerPort": port, "protocol": "TCP",
                                              "hostIP": "10.0.0.5", "hostPort": 8081}]}]
    init = [{"name": "setup", "ports": [{"containerPort": 9090, "protocol": "UDP"}]}]
    web = pod("web", containers=containers)
    web["spec"]["initContainers"] = init
    service_ports = [{"port": 80, "targetPort": 8080, "protocol": "TCP", "nodePort": 30080},
                     {"name": "secure", "port": 443, "targetPort": "https", "protocol": "TCP", "appProtocol": "https"}]
    cluster.add(web, obj("Service", "web", spec={"selector": {"app": "web"}, "ports": service_ports}))
    forward = start_forward(server, "pods", "web", port)

    table = server.get("/api/ports/pods/web", namespace="default").ok()
    assert [c["name"] for c in table["columnDefinitions"]] == [
        "Container Port", "Port Name", "Protocol", "Local Port", "Host IP", "Host Port"]
    assert [r["cells"] for r in table["rows"]] == [[port, "http", "TCP", forward["localPort"], "10.0.0.5", 8081],
                                                   [9090, "", "UDP", 0, "", 0]]
    assert table["rows"][1]["object"]["metadata"] == {"name": "9090", "namespace": "default", "creationTimestamp": None}

    table = server.get("/api/ports/services/web", namespace="default").ok()
    columns = table["columnDefinitions"]
    assert [c["name"] for c in columns][-2:] == ["Node Port", "App Protocol"]
    assert columns[-1]["description"].startswith("The application protocol for this port.")
    assert columns[-1]["description"].endswith("Field can be enabled with ServiceAppProtocol feature gate.")
    assert [r["cells"] for r in table["rows"]] == [[80, 8080, "<none>", "TCP", 0, 30080, None],
                                                   [443, "https", "secure", "TCP", 0, 0, "https"]]

    other = server.get("/api/ports/configmaps/web", namespace="default").ok()
    assert (len(other["columnDefinitions"]), other["rows"]) == (6, None)
    assert server.get("/api/ports/pods/web").error(500, "cannot retrieve port forward")
    assert server.get("/api/ports/pods/web", context="nowhere").error(500, "cannot retrieve port forward")
    assert server.logged("cannot retrieve port forward").keys() == {"time", "level", "msg", "error"}


@pytest.mark.parametrize("mode", ["web", "", "DESKTOP"])
def test_only_in_desktop_mode(start, cluster, mode):
    server = start({"mode": mode}, kubeconfig=cluster.kubeconfig())
    cluster.add(pod("web"))
    assert server.post("/api/portforward/default/pods/web/80").error(405, "cannot port forward in non-desktop mode") is None
    assert server.post("/api/portforward/default/pods/web/80", context="nowhere").error(
        500, "cannot connect to kubernetes")
    assert server.delete("/api/portforward/default/pods/web/80").error(405, "cannot stop port forward in non-desktop mode") is None
    for path in ("/api/portforward", "/api/filteredportforward/pods", "/api/portforward/default/pods/web"):
        assert server.get(path).error(405, "cannot list port forwards in non-desktop mode") is None
    assert server.get("/api/ports/pods/web").error(405, "cannot list ports in non-desktop mode") is None
    server.logged("list ports")
    assert not cluster.sent("POST", "portforward")


def test_threads_and_descriptors_come_back(server, cluster, pod_port, closed_port):
    cluster.add(pod("web"), pod("gone"))
    server.get("/healthz").ok()
    before = server.threads, server.descriptors
    forward = start_forward(server, "pods", "web", pod_port())
    failed = start_forward(server, "pods", "gone", closed_port)
    for _ in range(10):
        assert exchange(forward) == b"hello"
        assert exchange(failed, b"") == b""
    with local(forward), local(forward):
        server.delete(f"/api/portforward/default/pods/web/{forward['containerPort']}")
    server.delete(f"/api/portforward/default/pods/gone/{closed_port}")
    eventually(lambda: (server.threads, server.descriptors) <= before, "threads and descriptors being back")


def test_the_real_kubectl_forwards_through_the_test_cluster(cluster, pod_port, tmp_path):
    cluster.add(pod("web"))
    config = tmp_path / "config"
    config.write_text(yaml.safe_dump(cluster.kubeconfig()))
    env = {**os.environ, "KUBECONFIG": str(config), "KUBECTL_PORT_FORWARD_WEBSOCKETS": "false"}
    kubectl = subprocess.Popen([str(TOOLS / "kubectl"), "port-forward", "pod/web", f":{pod_port()}"], env=env,
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    try:
        local_port = int(re.search(r"127\.0\.0\.1:(\d+)", kubectl.stdout.readline())[1])
        for n in range(3):
            assert exchange({"localPort": local_port}, b"ping %d" % n) == b"ping %d" % n
    finally:
        kubectl.terminate()
        kubectl.wait()
