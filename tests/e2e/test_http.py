"""The protocol, the router, binding and the request log."""

import http.client
import json
import re
import select
import threading
from pathlib import Path

import pytest

from harness import PRESET, eventually

BODY = b'{"kubeconfig":"a"}'
MOST_BODY = 3 << 20
TOO_LARGE = b'{"error":"request body too large"}'


def exchange(server, data):
    """Sends bytes, and returns the statuses of all that is answered until the connection closes."""
    with server.connect() as connection:
        connection.sendall(data)
        return [int(status) for status in re.findall(rb"HTTP/1.1 (\d+)", connection.makefile("rb").read())]


def test_requests_share_a_connection(server):
    assert exchange(server, b"".join([
        b"PUT /api/preferences HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n"
        b"4;x=y\r\n%s\r\ne\r\n%s\r\n0\r\nTrailer: x\r\n\r\n" % (BODY[:4], BODY[4:]),
        b"POST /nowhere HTTP/1.1\r\nContent-Length: 5\r\n\r\nGET /",
        b"HEAD /healthz HTTP/1.1\r\n\r\n",
        b"GET http://proxied/healthz HTTP/1.1\r\nCookie: %s\r\n\r\n" % (b"x" * 1_000_000),
        b"GET /healthz HTTP/1.0\r\n\r\n",
    ])) == [200, 404, 404, 200, 200]


def test_continue_is_sent_when_the_body_is_wanted(server):
    head = b"PUT %s HTTP/1.1\r\nExpect: 100-continue\r\nContent-Length: 18\r\n\r\n"
    with server.connect() as connection:
        connection.sendall(head % b"/api/preferences")
        assert connection.recv(100) == b"HTTP/1.1 100 Continue\r\n\r\n"
        connection.sendall(BODY)
        assert connection.recv(100).startswith(b"HTTP/1.1 200")
    assert exchange(server, head % b"/nowhere") == [404]


def test_a_body_beyond_the_limit_is_refused_at_once(server):
    for head in [
        b"POST /api/users HTTP/1.1\r\nContent-Length: %d\r\n\r\n" % (MOST_BODY + 1),
        b"PUT /api/preferences HTTP/1.1\r\nExpect: 100-continue\r\nContent-Length: 1073741824\r\n\r\n",
        b"GET /healthz HTTP/1.1\r\nContent-Length: 1073741824\r\n\r\n",
    ]:
        with server.connect() as connection:
            connection.sendall(head)  # and never the body
            answer = connection.makefile("rb").read()
        assert answer.startswith(b"HTTP/1.1 413 ") and answer.endswith(TOO_LARGE), head
        assert b"Connection: close\r\n" in answer and b"100 Continue" not in answer
    server.logged(None, level="warning", statusCode="413", method="POST", path="/api/users")
    assert not (server.folder / "users.json").exists()


def test_a_body_is_counted_while_it_arrives(server):
    """A chunked body says nothing of its length: the server stops reading where the limit passes."""
    before = server.resident_mb
    with server.connect() as connection:
        connection.sendall(b"POST /api/users HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n")
        chunk = b"100000\r\n%s\r\n" % (b" " * (1 << 20))
        for _ in range(256):  # MiB, unless an answer comes first
            if select.select([connection], [], [], 0)[0]:
                break
            connection.sendall(chunk)
        answer = connection.makefile("rb").read()
    assert answer.startswith(b"HTTP/1.1 413 ") and answer.endswith(TOO_LARGE)
    assert server.resident_mb - before < 4 * MOST_BODY >> 20  # twice the limit, at the most
    assert not (server.folder / "users.json").exists()


@pytest.mark.parametrize("framing", ["Content-Length", "chunked"])
def test_a_body_is_held_once(server, framing):
    """While bodies of nearly the limit arrive, each takes its own size in memory, and no copy of it more."""
    size, count, piece = MOST_BODY - 1, 4, b" " * (1 << 20)

    def all_read():
        """Whether the server has read all that was sent to it: no bytes wait in either end's queue."""
        rows = [line.split() for line in Path("/proc/net/tcp").read_text().splitlines()[1:]]
        ours = [row for row in rows if f":{server.port:04X}" in (row[1][-5:], row[2][-5:]) and row[3] == "01"]
        return len(ours) == 2 * count and all(row[4] == "00000000:00000000" for row in ours)

    memory = server.resident_mb
    connections = [server.connect() for _ in range(count)]
    for connection in connections:
        if framing == "chunked":
            connection.sendall(b"POST /api/users HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n")
            for _ in range(size >> 20):
                connection.sendall(b"%x\r\n%s\r\n" % (len(piece), piece))
        else:
            connection.sendall(b"POST /api/users HTTP/1.1\r\nContent-Length: %d\r\n\r\n" % size)
            for _ in range(size >> 20):
                connection.sendall(piece)
    # The last bytes never come, so the server holds what has arrived.
    eventually(all_read, "the bodies being read")
    # The thread sanitizer shadows each byte that is written with four more.
    assert server.resident_mb - memory < count * (MOST_BODY >> 20) * (6 if PRESET == "tsan" else 1.25)
    for connection in connections:
        connection.close()


def filled(item, head=b'{"junk":[', tail=b"]}", size=MOST_BODY - 1):
    """A body of `size` bytes: `item` as often as it fits between `head` and `tail`, and blanks."""
    count = (size - len(head) - len(tail) + 1) // (len(item) + 1)
    body = head + b",".join([item] * count) + tail
    return body[:-len(tail)] + b" " * (size - len(body)) + tail


# Of nearly the limit's length, each has a tree of many times that: "zeros" the largest for its
# length, one value every two bytes.
COSTLY = {
    "zeros": filled(b"0"),
    "small objects": filled(b'{"a":0}'),
    "deep nesting": filled(b"[" * 400 + b"]" * 400),
    "short keys": filled(b'"a":0', head=b'{"junk":{', tail=b"}}"),
}


@pytest.mark.parametrize("shape", COSTLY)
def test_bodies_whose_trees_would_be_large_are_refused(start, shape):
    """Eight at once, which would take gigabytes to parse, take a small multiple of their length."""
    # Memory that the address sanitizer holds back after it is freed would count as well.
    server = start(env={"ASAN_OPTIONS": "quarantine_size_mb=0"})
    body, answers = COSTLY[shape], []

    def post():
        answers.append(server.post("/api/namespaces", body))

    memory = server.resident_mb
    posts = [threading.Thread(target=post) for _ in range(8)]
    for thread in posts:
        thread.start()
    for thread in posts:
        thread.join()
    # The sanitizers shadow what is written and pad each block: the thread sanitizer the most.
    assert server.peak_resident_mb - memory < 400 * {"tsan": 5, "asan": 2}.get(PRESET, 1)
    assert {(answer.status, answer.text) for answer in answers} == {(413, TOO_LARGE.decode())}
    server.logged(None, level="warning", statusCode="413", method="POST", path="/api/namespaces")
    server.logged("request body too large", level="error")


def test_every_body_is_parsed_within_its_budget(server, cluster):
    cluster.define("example.com", "v1", "widgets", "Widget")
    for method, path in [
        ("POST", "/api/namespaces"),
        ("PUT", "/api/preferences"),
        ("POST", "/api/users"),
        ("PUT", "/api/users/a"),
        ("POST", "/api/kind"),
        ("PUT", "/api/kind/widgets/a"),
        ("PUT", "/api/customresources/example.com/v1/widgets/a"),
    ]:
        answer = server.request(method, path, COSTLY["zeros"])
        assert (answer.status, answer.text) == (413, TOO_LARGE.decode()), path
    assert cluster.sent("POST") == cluster.sent("PUT") == []
    assert not (server.folder / "users.json").exists() and not (server.folder / "preferences.json").exists()


def test_an_object_of_nearly_the_limit_is_created(server, cluster):
    labels = {f"l{number:05}": "v" * 90 for number in range(30_000)}
    body = json.dumps({"apiVersion": "v1", "kind": "ConfigMap", "metadata": {"name": "a", "labels": labels}})
    assert 3_000_000 < len(body) < MOST_BODY
    assert server.post("/api/kind", body, namespace="default").ok()["metadata"]["labels"] == labels
    assert cluster.get("configmaps", "a", "default")["metadata"]["labels"] == labels


def test_malformed_http_harms_nobody_else(server):
    bystander = http.client.HTTPConnection(server.host, server.port)
    bystander.connect()
    put = b"PUT /api/preferences HTTP/1.1\r\n"
    for data in [
        b"\x16\x03\x01 not http\r\n\r\n",
        b"GET /%zz HTTP/1.1\r\n\r\n",
        b"GET / HTTP/1.1\r\nNo colon\r\n\r\n",
        b"GET / HTTP/1.1\r\nCookie: %s\r\n\r\n" % (b"x" * 1_100_000),
        put + b"Content-Length: -1\r\n\r\n",
        put + b"Content-Length: 1\r\nTransfer-Encoding: chunked\r\n\r\n",
        put + b"Transfer-Encoding: gzip\r\n\r\n",
        put + b"Transfer-Encoding: chunked\r\n\r\nnot a size\r\n",
    ]:
        assert exchange(server, data) == [400], data[:60]
    bystander.request("GET", "/healthz")
    assert bystander.getresponse().status == 200


def test_router_defaults(server):
    for method, path, status, location in [
        ("GET", "/api/kind/pods/?context=a", 301, "/api/kind/pods?context=a"),
        ("GET", "/api/kind/a%0D%0Ab/", 301, "/api/kind/a%0D%0Ab"),
        ("PUT", "/api/preferences/", 307, "/api/preferences"),
        ("GET", "/swagger", 301, "/swagger/"),
        ("GET", "/swagger/", 301, "/swagger/index.html"),
        ("GET", "/", 307, "/swagger/index.html"),
        ("DELETE", "/api/preferences", 404, None),
        ("GET", "/api/users/a%2Fb", 404, None),
        ("GET", "/swagger/nothing.js", 404, None),
    ]:
        answer = server.request(method, path, context=None)
        assert (answer.status, answer.headers["Location"]) == (status, location)
        assert status != 404 or answer.text == "404 page not found"
    server.logged(None, path="/swagger/nothing.js", level="warning", statusCode="404")
    assert "/api/kind" not in server.log


def test_queries_bind(server):
    answer = server.get("/api/kind/pods", context=None)
    assert answer.text == ('{"message":"Key: \'QueryParams.Context\' Error:Field validation for \'Context\' '
                           'failed on the \'required\' tag","reason":"model validation error"}')
    assert answer.headers["Content-Type"] == "application/json; charset=utf-8"
    assert "'StreamQueryParams.QueryParams.Context'" in server.get("/api/stream/kind/pods", context="").text
    for query in ["table=yes", "a=%zz", "a=1;b=2"]:
        server.get(f"/api/kind/pods?{query}").error(400, "model validation error")
    assert "rows" in server.get("/api/kind/pods?context=test&context=other&table=T&preview=").ok()
    server.delete("/api/customresources/a/b/c/d?a=%zz").error(500, "cannot delete custom resource")


def test_bodies_bind(server):
    assert server.put("/api/preferences", '{"KUBECONFIG":"a","x":1,"path":null} trailing').ok()["kubeconfig"] == "a"
    # A body may be as large as the limit.
    filler = MOST_BODY - len(json.dumps({"kubeconfig": "a", "noProxy": ""}))
    assert len(server.put("/api/preferences", {"kubeconfig": "a", "noProxy": "x" * filler}).ok()["noProxy"]) == filler
    for body in ["", "[]", "{}", '{"kubeconfig":1}', '{"kubeconfig":"a","pagination":1.5}', "[" * 1_000_000]:
        server.put("/api/preferences", body).error(400, "model validation error")
    server.logged("", level="error", statusCode="400", method="PUT")


def test_the_request_log_keeps_secrets_and_cannot_be_forged(start):
    server = start({"log.level": "error", "auth.type": "token", "auth.token.password": "s3cret"})
    server.get("/api/healthz?a=%20&token=s3cret&%74oken=s3cret&b=1;token=s3cret", context=None).ok()
    entry = server.logged(None, level="info", statusCode="200",
                          params="a=%20&token=REDACTED&%74oken=REDACTED&b=1;token=REDACTED")
    assert entry["msg"] == f"[GET] /api/healthz 200 ({entry['latency']}ms)"
    assert "s3cret" not in server.log

    server.get("/x%0Atime=now%20level=info")
    server.logged(None, statusCode="404")
    assert "\ntime=now" not in server.log
    # Many readers also split lines at the Unicode line ends.
    for line_end in ["%e2%80%a8", "%e2%80%a9", "%c2%85"]:
        server.get(f"/api/kind/pods/x{line_end}level=error%20msg=FORGED", context="c")
    eventually(lambda: len(re.findall("^time=.* path=.*FORGED", server.log, re.MULTILINE)) == 3, "three lines")
    assert not [line for line in server.log.splitlines() if line.startswith("level=")]
