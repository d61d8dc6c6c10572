"""Whatever the cluster or a client does, the server does not crash, hang or call a failure success.

These tests walk the whole route table. The `start` fixture adds the check that the process has
survived, and that nothing has reached the panic guard or upset a sanitizer.
"""

import contextlib
import http.client
import itertools
import json
import random
import re
import resource
import socket
import struct
from concurrent.futures import ThreadPoolExecutor

import pytest

from cluster import Cluster, api, cut_short, hang_up, respond, stall, stall_midway
from cluster.objects import obj, pod, workload
from harness import PRESET, eventually, write_script
from harness.operations import WORD, operations

USER, GROUPS = "X-Pomerium-Authenticated-User-Email", "X-Pomerium-Authenticated-User-Groups"

# What these answer is defined even without a cluster: null counts, "none", "absent", or the server's own
# list of forwards.
DEFINED_WITHOUT_A_CLUSTER = re.compile(
    r"GET /api/(dashboard|.*/backlink|addons.*|operators/.*/status|.*portforward.*)|PUT /api/addons/metrics-server"
    r"|DELETE /api/portforward/.*")

KINDS = ["pods", "deployments", "statefulsets", "jobs", "cronjobs", "services", "nodes", "ingresses", "rolebindings",
         "clusterrolebindings", "serviceaccounts", "persistentvolumes", "persistentvolumeclaims", "applications"]

HOSTILE = ["..", "a/../../b", "%2e%2e", "a?watch=1#", "x\r\nX-Injected: 1", "--help", "\0", "'\"`$(x){}",
           "\u202e\U0001f600", "-9" * 30, "a" * 70_000]


@pytest.fixture
def server(server):
    write_script(server.bin / "helm", "echo no cluster >&2; exit 1")
    write_script(server.bin / "open", "")
    server.set_preferences()
    server.get("/api/kind/pods", table=True).ok()
    return server


def ask(server, operation, **texts):
    """Fails on an empty 500, and on an error that is not in the common shape."""
    answer = server.request(**operation.arguments(**texts))
    if answer.status >= 400 and answer.text != "404 page not found":
        assert answer.text and answer.json.get("reason"), f"{operation}: {answer}"
    return answer


def on_clusters(server):
    return [operation for operation in operations(server) if operation.needs_context]


def at_rest(server, cluster):
    """Counts what the server holds apart from the connections that it keeps for reuse."""
    return server.threads, server.descriptors - 3 * cluster.open_connections


def settle(server, cluster):
    eventually(lambda: server.connections == 0, "the connections closing")
    return at_rest(server, cluster)


def assert_settles(server, cluster, before):
    eventually(lambda: all(now <= then for now, then in zip(at_rest(server, cluster), before)) and not server.children,
               "threads and descriptors being back")
    server.get("/healthz").ok()


def populate(cluster):
    """An object of every kind that a route looks into, with the members that it looks at."""
    labels, amounts = {"app": WORD}, {"cpu": "100m", "memory": "1Gi"}
    container = {"name": "main", "ports": [{"name": "http", "containerPort": 1000}],
                 "resources": {"limits": amounts, "requests": amounts}}
    revision = {"annotations": {"deployment.kubernetes.io/revision": WORD}, "labels": labels}
    reference = {"kind": "ClusterRole", "name": WORD, "namespace": WORD}
    cluster.define("argoproj.io", "v1alpha1", "applications", "Application")
    cluster.define("metrics.k8s.io", "v1beta1", "pods", "PodMetrics")
    cluster.define("metrics.k8s.io", "v1beta1", "nodes", "NodeMetrics", "Cluster")
    cluster.define("operators.coreos.com", "v1alpha1", "subscriptions", "Subscription")
    cluster.define("packages.operators.coreos.com", "v1", "packagemanifests", "PackageManifest")
    channel = {"name": WORD, "currentCSVDesc": {"installModes": [{"type": "AllNamespaces", "supported": True}],
                                                "customresourcedefinitions": {"owned": [{"name": WORD}]}}}
    cluster.add(
        pod(WORD, WORD, labels, [container], node=WORD),
        *({**workload(kind, WORD, WORD), "metadata": {"name": WORD, "namespace": WORD, **revision}}
          for kind in ("Deployment", "ReplicaSet", "StatefulSet", "DaemonSet", "Job")),
        *(obj("PackageManifest", WORD, namespace, status={"defaultChannel": WORD, "channels": [channel]})
          for namespace in ("olm", "default")),
        *(obj(kind, WORD, WORD, **members) for kind, members in {
            "CronJob": {"spec": {"jobTemplate": workload("Job", WORD)}, "status": {"active": [reference]}},
            "Service": {"spec": {"selector": labels, "ports": [{"port": 1000, "targetPort": "http"}]}},
            "Node": {"status": {"capacity": amounts, "allocatable": amounts}},
            "Ingress": {"spec": {"rules": [{"http": {"paths": [{"backend": {"serviceName": WORD}}]}}]}},
            "RoleBinding": {"roleRef": reference},
            "ClusterRoleBinding": {"roleRef": reference},
            "ClusterRole": {},
            "ServiceAccount": {"secrets": [reference]},
            "PersistentVolume": {"spec": {"claimRef": reference}},
            "PersistentVolumeClaim": {"spec": {"volumeName": WORD}},
            "Application": {"status": {"resources": [{**reference, "health": {"status": "Healthy"}}]}},
            "PodMetrics": {"containers": [{"name": "main", "usage": amounts}]},
            "NodeMetrics": {"usage": amounts},
            "Subscription": {"spec": {"channel": WORD}},
        }.items()))


def deformed(value, dice):
    if dice.random() < 0.06:
        return dice.choice([None, 5, -1e300, "x", "", True, [], [None], {}])
    if isinstance(value, dict):
        return {key: deformed(member, dice) for key, member in value.items() if dice.random() > 0.03}
    return [deformed(item, dice) for item in value] if isinstance(value, list) else value


@pytest.mark.parametrize("fault", [None, hang_up, cut_short, respond("<html>"), respond(b"5"), respond("oops", 500)],
                         ids=["down", "hangs up", "cut short", "html", "a number", "500"])
def test_a_failing_cluster_is_never_success(server, cluster, fault):
    cluster.intercept("", fault) if fault else cluster.stop()
    for operation in on_clusters(server):
        answer = ask(server, operation)
        began_a_stream = answer.status == 101 or answer.headers["Content-Type"] == "text/event-stream"
        if not began_a_stream and not DEFINED_WITHOUT_A_CLUSTER.fullmatch(str(operation)):
            assert answer.status >= 400, f"{operation}: {answer}"


@pytest.mark.parametrize("seed", range(4))
def test_answers_of_the_wrong_shape(server, cluster, seed):
    dice = random.Random(seed)

    async def deform(request):
        answer = request.answer
        request.answer = lambda status, body, headers=None: answer(status, json.dumps(deformed(body, dice)).encode())
        if request.method != "GET":
            await request.answer(200, request.json if request.body else {"kind": "Status", "status": "Success"})
        elif "watch" in request.query:
            await request.answer(200, {"type": "ADDED", "object": {"kind": "Table", "rows": []}})
        elif "limit" in request.query:  # an add-on waiting for the kind it has defined
            await request.answer(200, {"items": []})
        else:
            await api.serve(cluster, request)

    populate(cluster)
    server.get("/api/kind/applications", table=True).ok()
    cluster.intercept("", deform)
    for operation in on_clusters(server) * 3:
        for kind in KINDS if re.search(r"\{(kind|resource)\}", operation.path) else KINDS[:1]:
            ask(server, operation, kind=kind, table=dice.random() < 0.5)


# Watch events as no API server writes them; each stream must end when the watch does.
WATCHED = [b"5", b"null", b"[]", b'{"type":"ADDED","object":null}', b'{"type":5,"object":{}}', b'{"object":{}}',
           b'{"type":"ADDED","object":{"kind":"Table","rows":5}}', b'{"type":"ADDED","object":{"rows":[null,5]}}',
           b'{"type":"ERROR","object":{"code":"x"}}', b'{"type":"ADDED"', b"\xff\xfe"]


def test_watches_of_the_wrong_shape_end(server, cluster):
    cluster.add(pod(WORD, WORD))
    streams = [operation for operation in operations(server) if operation.is_stream and not operation.is_websocket]
    for body, table in itertools.product(WATCHED, [False, True]):
        async def watch(request, body=body):
            if "watch" not in request.query:
                return await api.serve(cluster, request)
            await request.answer(200, body + b"\n")

        cluster.intercept("", watch)
        for operation in streams:
            with contextlib.closing(server.send(**operation.arguments(kind="pods", query="", table=table))) as connection:
                answer = connection.getresponse()
                assert answer.status == 200 or json.loads(answer.read())["reason"], f"{operation}: {body}"
                answer.read()


@pytest.mark.parametrize("fault", [stall, stall_midway], ids=["before answering", "in mid-answer"])
def test_leaving_a_stalled_cluster_frees_everything(server, cluster, fault):
    every = on_clusters(server)
    before = settle(server, cluster)
    write_script(server.bin / "helm", f"echo >> {server.home}/runs; exec sleep 600")
    (server.home / "runs").touch()
    cluster.intercept("", fault)

    def progress():
        return len(cluster.requests), (server.home / "runs").stat().st_size, server.log.count("statusCode=")

    for operation in every:
        seen = progress()
        with contextlib.closing(server.send(**operation.arguments())):
            eventually(lambda: progress() != seen, f"{operation} beginning")
        eventually(lambda: server.threads <= before[0], f"{operation} ending")
    assert_settles(server, cluster, before)


@pytest.mark.parametrize("place", ["path", "query", "header", "body", "context"])
def test_hostile_text(server, cluster, place):
    populate(cluster)
    for operation, text in itertools.product(operations(server), HOSTILE):
        if place == "header":  # what a header can carry at all
            text = re.sub(r"[\r\n\0]", "", text).encode()
        if operation.is_stream:
            with contextlib.closing(server.send(**operation.arguments(**{place: text}))):
                continue
        ask(server, operation, **{place: text})
        if "preferences" in operation.path:
            server.set_preferences()

    for request in cluster.requests:
        assert not request.header("x-injected") and not {".", ".."} & set(request.path.split("/")), request
        assert request.query.get("watch") != "1", request
    assert not re.search(r"^X-Injected", server.log, re.MULTILINE)


# What an access proxy's headers may carry instead of an identity: the usual hostile texts, and tokens
# that only look like tokens.
FORGED = [*HOSTILE[:-1], "a.b.c", "..", "e30.e30.", "eyJhbGciOiJFUzI1NiIsImtpZCI6bnVsbH0.bnVsbA.AAAA",
          "eyJhbGciOiJSUzI1NiIsImtpZCI6WzFdfQ.W10.", "accounts.google.com:", "accounts.google.com:\u202e"]


@pytest.mark.parametrize("auth_type, header", [("gke", "X-Goog-Authenticated-User-Email"),
                                               ("pomerium", "X-Pomerium-Jwt-Assertion")])
def test_hostile_identities(start, cluster, auth_type, header):
    with Cluster(tls=False) as keys:
        keys.intercept("/keys", respond({"keys": [{"kid": "", "kty": "EC", "crv": "P-256", "x": "", "y": ""}]}))
        server = start({"mode": "web", "auth.type": auth_type, "pomerium.jwksURI": f"{keys.url}/keys"},
                       kubeconfig=cluster.kubeconfig())
        server.post("/api/users", {"name": "ann"}).ok()
        for operation, text in zip(operations(server), itertools.cycle(FORGED)):
            if not operation.is_stream:
                arguments = operation.arguments(headers={header: re.sub(r"[\r\n\0]", "", text).encode()})
                answer = server.request(**arguments)
                # The access checks answer in a shape of their own.
                assert answer.status < 400 or {"error", "reason"} & set(answer.json), f"{operation}: {answer}"
    assert not any(request.header_values("impersonate-user") for request in cluster.requests)


def test_clients_that_open_streams_and_vanish(server, cluster):
    populate(cluster)
    streams = [operation for operation in operations(server) if operation.is_stream]
    before, memory = settle(server, cluster), server.resident_mb
    for _ in range(3):
        answered = set()
        with contextlib.ExitStack() as clients:
            for number, operation in enumerate(streams * (100 // len(streams) + 1)):
                # Without a version to start after, a watch begins with what there is.
                connection = server.send(**operation.arguments(kind="pods", query=""))
                clients.callback(connection.close)
                answered.add(connection.sock.recv(12))
                # Every other one is reset rather than closed.
                connection.sock.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", number % 2, 0))
        assert b"HTTP/1.1 200" in answered and all(line.startswith(b"HTTP/1.1 ") for line in answered), answered
        assert_settles(server, cluster, before)
    # A sanitizer holds on to what is freed.
    eventually(lambda: PRESET != "release" or server.resident_mb < memory + 12, "memory being back")


def test_running_out_of_descriptors(server, cluster):
    cluster.add(pod("a"))
    server.post("/api/users", {"name": "ann"}).ok()
    before = settle(server, cluster)
    resource.prlimit(server.process.pid, resource.RLIMIT_NOFILE, (64, 64))
    outcomes = set()
    with contextlib.ExitStack() as clients:
        for _ in range(120):
            try:
                connection = server.send("GET", "/api/stream/kind/pods")
                clients.callback(connection.close)
                outcomes.add(connection.sock.recv(12))
            except ConnectionError:
                outcomes.add(b"")
    assert outcomes == {b"HTTP/1.1 200", b"HTTP/1.1 500", b""}
    assert_settles(server, cluster, before)
    assert server.get("/api/kind/pods", table=True).ok()["rows"]


def test_a_change_that_cannot_be_written_is_never_acknowledged(server):
    """With one descriptor to spare after another, each change is refused for what it is, or made."""
    users, preferences = server.folder / "users.json", server.folder / "preferences.json"
    server.post("/api/users", {"name": "ann"}).ok()
    eventually(lambda: server.connections == 0, "the connections closing")
    soft, hard = resource.prlimit(server.process.pid, resource.RLIMIT_NOFILE)
    for spare in itertools.count():
        before = users.read_text(), preferences.read_text()
        # The limit bounds the numbers of descriptors, not their count, and closed ones leave gaps
        # below it: even spare 0 may leave room for both changes.
        pages = spare + 1  # never 0, which the preferences leave out
        resource.prlimit(server.process.pid, resource.RLIMIT_NOFILE, (server.descriptors + spare, hard))
        try:
            created = server.post("/api/users", {"name": f"bob-{spare}"})
            changed = server.put("/api/preferences", {"kubeconfig": "~/.kube/config", "pagination": pages})
        except ConnectionError:
            continue
        finally:
            resource.prlimit(server.process.pid, resource.RLIMIT_NOFILE, (soft, hard))
        if created.status == changed.status == 200:
            break
        for answer, file, stored in [(created, users, f'"bob-{spare}"'), (changed, preferences, f'"pagination":{pages}')]:
            if answer.status == 200:
                assert stored in file.read_text()
            else:
                assert file.read_text() in before and "damaged" not in answer.text, answer.text
    assert f'"bob-{spare}"' in users.read_text() and server.get("/api/preferences").ok()["pagination"] == pages


def test_a_kill_loses_no_acknowledged_change(start, tmp_path):
    users, pages, leaving, removed = [], [], set(), set()

    def keep_changing(server, writer):
        with contextlib.suppress(OSError, http.client.HTTPException):
            for number in itertools.count(len(pages) + 1):
                if writer == 0:
                    server.set_preferences(pagination=number, path="x" * 100_000)
                    pages.append(number)
                    continue
                user = server.post("/api/users", {"name": f"{server.process.pid}-{writer}-{number}"}).ok()
                users.append(name := user["name"])
                if writer == 3 and "isAdmin" not in user:  # One writer takes away what it has just added.
                    leaving.add(name)
                    assert server.delete(f"/api/users/{name}").text == "null"
                    removed.add(name)

    for _ in range(4):
        server, least = start(home=tmp_path), (len(users) + 10, len(pages) + 3)
        with ThreadPoolExecutor(4) as pool:
            writers = pool.map(keep_changing, [server] * 4, range(4))
            try:
                eventually(lambda: len(users) >= least[0] and len(pages) >= least[1] and removed)
            finally:
                server.process.kill()
            list(writers)
        stored = {user["name"] for user in json.loads((server.folder / "users.json").read_text())["items"]}
        assert set(users) - leaving <= stored and not removed & stored
        assert json.loads((server.folder / "preferences.json").read_text())["pagination"] >= pages[-1]


def test_each_cluster_request_carries_its_own_callers_identity(server, cluster):
    def call(number):
        name = f"user-{number % 7}" if number % 7 else ""
        server.get("/api/kind/pods", namespace=name or "nobody", table=number % 2 == 0, headers={USER: name, GROUPS: name}).ok()

    cluster.requests.clear()
    with ThreadPoolExecutor(16) as pool:
        list(pool.map(call, range(700)))
    assert len(cluster.requests) == 700
    for request in cluster.requests:
        expected = re.findall(r"user-\d", request.path)
        assert request.header_values("impersonate-user") == request.header_values("impersonate-group") == expected


def test_callers_keep_their_identities_across_the_route_table(server, cluster):
    """Each caller names itself in the path and the query, so every cluster request that a call causes
    can be traced back to it; a call without an identity names "nobody" and must impersonate no one."""
    populate(cluster)
    names = ["nobody", *(f"user-{number}" for number in range(1, 6))]
    cluster.add(*(pod(name, name) for name in names))
    calls = [(operation, number) for operation in on_clusters(server) for number in range(len(names))]
    random.Random(0).shuffle(calls)

    def call(operation, number):
        name = names[number] if number else ""
        # A watch begins with the caller's own pod, which the other calls, named apart, leave alone.
        watched, starts = (names[number], {"resourceVersion": ""}) if operation.is_stream else (f"{names[number]}-x", {})
        arguments = operation.arguments(kind="pods", path=watched, query=names[number], **starts)
        arguments["headers"].update({USER: name, GROUPS: name} if name else {})
        with contextlib.closing(server.send(**arguments)) as connection:
            if operation.is_stream:
                assert connection.sock.recv(12).startswith(b"HTTP/1.1 "), operation
            else:
                answer = connection.getresponse()
                assert answer.status != 500 or answer.read(), f"{operation}: an empty 500"

    cluster.requests.clear()
    with ThreadPoolExecutor(12) as pool:
        list(pool.map(call, *zip(*calls)))
    for request in cluster.requests:
        callers = set(re.findall(r"user-\d", request.target))
        users, groups = request.header_values("impersonate-user"), request.header_values("impersonate-group")
        assert len(callers) <= 1 and users == groups, request
        if callers or "nobody" in request.target:
            assert users == list(callers), request
