"""Lists, gets and watches of any kind."""

import base64
import contextlib
import json
import time

import pytest

from cluster import hang_up_halfway, refuse, respond, stall
from cluster.objects import obj, pod, workload
from harness import eventually
from harness.tables import names

ACCEPT_TABLE = ("application/json;as=Table;g=meta.k8s.io;v=v1,"
                "application/json;as=Table;g=meta.k8s.io;v=v1beta1, */*")


@pytest.fixture
def objects(cluster):
    cluster.define("example.com", "v1", "widgets", "Widget")
    cluster.define("example.com", "v1", "gadgets", "Gadget", scope="Cluster")
    cluster.add(pod("web-1"), pod("db-1", "data"), obj("Node", "node-1"), workload("Deployment", "web"),
                obj("Event", "e"), obj("Widget", "w"), obj("Gadget", "g"))


def test_tables(server, cluster, objects):
    for path, name, target in [
        ("pods", "web-1", "/api/v1/namespaces/default/pods?includeObject=Metadata"),
        ("nodes", "node-1", "/api/v1/nodes?includeObject=Object"),
        ("events", "e", "/api/v1/namespaces/default/events?includeObject=Metadata"),
        ("gadgets", "g", "/apis/example.com/v1/gadgets?includeObject=Metadata"),
        ("deployments/web", "web", "/apis/apps/v1/namespaces/default/deployments/web?includeObject=Object"),
    ]:
        table = server.get(f"/api/kind/{path}", namespace="default", table=True).ok()
        assert (list(table), names(table)) == (["metadata", "columnDefinitions", "rows"], [name])
        assert (cluster.requests[-1].target, cluster.requests[-1].header("accept")) == (target, ACCEPT_TABLE)
    assert names(server.get("/api/kind/pods", table=True).ok()) == ["db-1", "web-1"]
    server.logged("list resources", context="test", namespace="default", kind="pods", table="true")


def test_plain_answers_become_generic_tables(server, cluster):
    item = {"metadata": {"name": "a", "resourceVersion": "7", "creationTimestamp": "2021-03-04T07:06:07+02:00"}}
    cluster.intercept("/pods$", respond({"kind": "PodList", "apiVersion": "v1", "metadata": {}, "items": [item, {}]}))
    cluster.intercept("/pods/a$", respond({"kind": "Pod", "apiVersion": "v1", **item}))

    table = server.get("/api/kind/pods", table=True).ok()
    assert [(c["name"], len(c["description"])) for c in table["columnDefinitions"]] == [("Name", 350), ("Age", 412)]
    assert [row["cells"] for row in table["rows"]] == [["a", "2021-03-04T05:06:07Z"], ["", None]]
    assert table["rows"][0]["object"] == {"apiVersion": "v1", "kind": "Pod", **item}

    table = server.get("/api/kind/pods/a", namespace="default", table=True).ok()
    assert table["metadata"] == {"resourceVersion": "7"}
    assert table["rows"][0]["object"] == {"apiVersion": "", "kind": "", **item}


def test_large_tables_are_relayed_whole_or_refused(server, cluster):
    """A Table of a megabyte arrives in many pieces, which are checked as they come."""
    note = 'caf\u00e9 \\"{[,:]}\\" \U0001d11e ' * 4
    rows = [{"cells": [f"pod-{n}", n], "object": {"metadata": {"name": f"pod-{n}", "annotations": {"note": note}}}}
            for n in range(5000)]
    table = {"kind": "Table", "apiVersion": "meta.k8s.io/v1", "metadata": {"resourceVersion": "1"},
             "columnDefinitions": [{"name": "Name", "type": "string"}], "rows": rows}
    body = json.dumps(table, ensure_ascii=False, separators=(",", ":")).encode()
    cluster.intercept("/pods$", respond(body))
    prefix = b'{"kind":"Table","apiVersion":"meta.k8s.io/v1",'
    assert server.get("/api/kind/pods", table=True).text.encode() == b"{" + body[len(prefix):]

    # Cut short, a bracket missing, a raw control character in a string, a byte that is not UTF-8,
    # text after the end, a member without its colon.
    middle = body.index(b"caf", len(body) // 2)
    for fault in [hang_up_halfway(body), respond(body[:middle]), respond(body[:-2] + body[-1:]),
                  respond(body[:middle] + b"\x01" + body[middle + 1:]),
                  respond(body[:middle] + b"\xff" + body[middle:]), respond(body + b"{}"),
                  respond(body[:7] + b"," + body[8:])]:
        cluster.intercept("/pods$", fault)
        server.get("/api/kind/pods", table=True).error(500, "cannot list resource")


def test_lists_of_objects(server, cluster, objects):
    answer = server.get("/api/kind/deployments", namespace="default").ok()
    assert list(answer) == ["Object", "items"]
    assert answer["Object"] == {"apiVersion": "", "kind": "Deployment",
                                "metadata": {"resourceVersion": str(cluster.store.version)}}
    assert answer["items"] == [{"apiVersion": "apps/v1", "kind": "Deployment", **cluster.get("deployments", "web")}]
    assert cluster.requests[-1].header("accept") == "application/json"

    assert len(server.get("/api/kind/nodes", namespace="default").ok()["items"]) == 1
    assert server.get("/api/kind/secrets").ok()["items"] == []
    answer = server.get("/api/kind/gadgets", namespace="default").ok()
    assert (answer["Object"]["kind"], [item["kind"] for item in answer["items"]]) == ("GadgetList", ["Gadget"])
    assert server.get("/api/kind/foos").text == '{"Object":null,"items":null}'


def test_plain_lists_keep_the_bytes_of_their_items(server, cluster):
    """Each item gains the list's type unless it names one, and keeps its bytes; a list of a
    megabyte arrives in many pieces, which are checked as they come."""
    note = 'caf\u00e9 \\"{[,:]}\\" \U0001d11e ' * 4
    items = [json.dumps({"metadata": {"name": f"pod-{n}", "annotations": {"note": note}}, "spec": {"n": [n, {}]}},
                        ensure_ascii=False, separators=(",", ":")).encode() for n in range(3000)]
    head = b'{"kind":"PodList","apiVersion":"v1","metadata":{"resourceVersion":"9"},"items":['
    body = head + b",".join(items) + b"]}\n"
    cluster.intercept("/pods$", respond(body))
    typed = b'{"apiVersion":"v1","kind":"Pod",'
    assert server.get("/api/kind/pods").text.encode() == (
        b'{"Object":{"apiVersion":"","kind":"Pod","metadata":{"resourceVersion":"9"}},"items":['
        + b",".join(typed + item[1:] for item in items) + b"]}")

    odd = (b' {"items" : [ {"kind":"Pod","a" : 1} ,\n{ },{"apiVersion":"v2"}\t] ,"apiVersion":"v1",'
           b'"kind":"PodList", "metadata" : { "continue" : "" } }')
    cluster.intercept("/pods$", respond(odd))
    assert server.get("/api/kind/pods").text == (
        '{"Object":{"apiVersion":"","kind":"Pod","metadata":{"continue":""}},'
        '"items":[{"kind":"Pod","a" : 1},{"apiVersion":"v1","kind":"Pod" },{"apiVersion":"v2"}]}')

    # Cut short, a bracket missing, an item that is no object, a member without its colon, a byte
    # that is not UTF-8, text after the end.
    middle = body.index(b"caf", len(body) // 2)
    for fault, message in [
        (hang_up_halfway(body), None),
        (respond(body[:middle]), "invalid JSON"),
        (respond(body[:-3] + b"}"), "invalid JSON"),
        (respond(head + b"1," + body[len(head):]), "not a list of objects"),
        (respond(body.replace(b'"spec":', b'"spec"', 1)), "not a list of objects"),
        (respond(body[:middle] + b"\xff" + body[middle:]), "invalid JSON"),
        (respond(body + b"{}"), "invalid JSON"),
    ]:
        cluster.intercept("/pods$", fault)
        refused = server.get("/api/kind/pods").error(500, "cannot list resources")
        assert not message or refused.startswith(f"cannot decode the server's answer: {message}"), refused


def test_single_objects(server, cluster, objects):
    assert server.get("/api/kind/pods/web-1", namespace="default").ok() == {"kind": "Pod", **cluster.get("pods", "web-1")}
    assert server.get("/api/kind/nodes/node-1", namespace="default").ok()["kind"] == "Node"
    assert server.get("/api/kind/widgets/w", namespace="default").ok()["apiVersion"] == "example.com/v1"


def test_failures(server, cluster, objects):
    unknown = "the server could not find the requested resource (get foos)"
    for path, status, reason, message in [
        ("kind/pods/nope", 404, "cannot get resource", 'pods "nope" not found'),
        ("kind/pods/nope?table=true", 500, "cannot get resource", 'pods "nope" not found'),
        ("kind/widgets/nope", 500, "cannot connect to kubernetes", 'widgets.example.com "nope" not found'),
        ("kind/foos/x", 500, "cannot connect to kubernetes", "resource not found"),
        ("kind/foos?table=true", 500, "cannot list resource", unknown),
        ("kind/version?table=true", 500, "cannot list resource", 'no matches for resource "version"'),
        ("kind/pods/..", 500, "cannot get resource", "invalid resource name \"..\": [may not be '..']"),
        ("kind/pods?context=x", 500, "cannot list resources", 'context "x" does not exist'),
        ("kind/pods?context=x&table=true", 500, "cannot connect to kubernetes", 'context "x" does not exist'),
        ("stream/kind/foos", 500, "cannot watch resource", unknown),
        ("stream/kind/pods/a?context=x", 500, "cannot connect to kubernetes", 'context "x" does not exist'),
    ]:
        assert server.get(f"/api/{path}", namespace="default").error(status, reason) == message

    cluster.intercept("/pods$", respond("<html>a login page</html>"))
    server.get("/api/kind/pods", table=True).error(500, "cannot list resource")
    cluster.intercept("/pods$", refuse())
    assert server.get("/api/kind/pods").error(500, "cannot list resources") == "forbidden for the test"


def test_watch_of_a_list(server, cluster):
    version = cluster.add(pod("a"))["metadata"]["resourceVersion"]
    with server.events("/api/stream/kind/pods", namespace="default") as stream:
        event, table = next(stream)
        assert (event, names(table), "kind" in table) == ("ADDED", ["a"], False)
        headers = stream.response.headers
        assert [headers.get_all(name) for name in ("Content-Type", "Cache-Control", "Connection")] == [
            ["text/event-stream"], ["no-transform"], ["keep-alive"]]
        cluster.delete("pods", "a")
        event, table = next(stream)
        assert (event, table["columnDefinitions"]) == ("DELETED", None)

    with server.events("/api/stream/kind/pods", resourceVersion=version) as stream:
        assert next(stream)[0] == "DELETED"
    with server.events("/api/stream/kind/pods", resourceVersion="1") as stream:
        assert [(event, status["code"]) for event, status in stream] == [("ERROR", 410)]


def test_watch_of_one_object(server, cluster):
    cluster.add(pod("other"), pod("a,b"))
    with server.events("/api/stream/kind/pods/a,b") as stream:
        assert next(stream)[1]["rows"][0]["object"]["spec"]
    assert cluster.requests[-1].query == {
        "fieldSelector": r"metadata.name=a\,b", "includeObject": "Object", "watch": "true"}


def test_watches_that_end_oddly(server, cluster):
    cluster.intercept("/pods$", respond(b""))
    answer = server.get("/api/stream/kind/pods")
    assert (answer.status, answer.headers["Content-Type"], answer.text) == (200, "text/event-stream", "")

    cluster.intercept("/pods$", respond(b'{"type":"ADDED\\nevent:X","object":{}}\n{"type":"ADDED","object":{}}\n'))
    with server.events("/api/stream/kind/pods") as stream:
        assert [event for event, _ in stream] == ["ERROR"]


def test_watches_share_a_connection_but_never_a_client_certificate(start, cluster):
    cluster.add(pod("a"))
    pair = cluster.authority.issue("carol")
    config = cluster.kubeconfig()
    other = cluster.kubeconfig("carol", user={
        "client-certificate-data": base64.b64encode(pair.certificate.encode()).decode(),
        "client-key-data": base64.b64encode(pair.key.encode()).decode()})
    for section in ("clusters", "users", "contexts"):
        config[section] += other[section]
    server = start(kubeconfig=config)
    with contextlib.ExitStack() as streams:
        for context in ["test", "carol"] * 3:
            assert next(iter(streams.enter_context(server.events("/api/stream/kind/pods", context=context))))
        watches = cluster.sent("GET", "watch=true")
        connections = {(w.user, w.writer.get_extra_info("peername")) for w in watches}
    assert sorted(w.user for w in watches) == ["admin", "admin", "admin", "carol", "carol", "carol"]
    assert sorted(user for user, _ in connections) == ["admin", "carol"]


def test_watch_events_larger_than_a_watch_receives_at_once_arrive_at_once(server, cluster):
    # As a real pod's are: a few kilobytes, carried on a connection that the watches share.
    large = pod("a")
    large["metadata"]["annotations"] = {"note": "x" * 6000}
    cluster.add(large)
    with contextlib.ExitStack() as streams:
        for _ in range(2):
            started = time.monotonic()
            event, table = next(iter(streams.enter_context(server.events("/api/stream/kind/pods"))))
            assert (event, names(table), time.monotonic() - started < 10) == ("ADDED", ["a"], True)


@pytest.mark.parametrize("path", ["/api/stream/kind/pods", "/api/kind/secrets?table=true"])
def test_hanging_up_ends_the_cluster_call(server, cluster, path):
    cluster.intercept("/secrets$", stall)
    with server.events(path):
        calls = eventually(lambda: cluster.sent("GET", "pods|secrets"))
    eventually(lambda: calls[0].ended, "the cluster's call ending")
    server.logged(None, method="GET", path=path.split("?")[0])
