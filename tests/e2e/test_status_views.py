"""What stands behind an object, as a Table and as a stream."""

import pytest

from cluster import refuse, respond
from cluster.objects import obj, pod, workload

WEB = {"app": "web"}


def names(table):
    return [row["cells"][0] for row in table["rows"]]


def status(server, path, namespace="default"):
    return server.get(f"/api/kind/{path}/status", namespace=namespace)


def followed(server, path, namespace="default"):
    """The names in the stream's first event; None if the route answers no stream."""
    with server.events(f"/api/stream/kind/{path}/status", namespace=namespace) as stream:
        assert stream.response.status == 200
        if stream.response.headers["Content-Type"] != "text/event-stream":
            assert stream.response.read() == b""
            return None
        return names(next(stream)[1])


def cron_job(name, labels):
    return obj("CronJob", name, spec={"jobTemplate": {"spec": {"template": {"metadata": {"labels": labels}}}}})


def ingress(name, *services):
    rules = [{"host": "bare"}, *({"http": {"paths": [{"backend": {"serviceName": s}}]}} for s in services)]
    return obj("Ingress", name, spec={"backend": {"serviceName": "a"}, "rules": rules})


@pytest.fixture
def pods(cluster):
    cluster.add(pod("another", labels={"app": "other"}, node="node-2"), pod("elsewhere", "data", WEB),
                pod("web-1", labels=WEB), pod("web-2", labels={**WEB, "track": "canary"}))


def test_pods_behind_an_owner(server, cluster, pods):
    cluster.add(*(workload(kind, "web") for kind in ("Deployment", "StatefulSet", "DaemonSet", "Job")),
                cron_job("web", WEB), obj("Service", "web", spec={"selector": WEB}))
    for kind in ["deployment", "statefulset", "daemonset", "job", "cronjob", "service"]:
        assert names(status(server, f"{kind}s/web").ok()) == ["web-1", "web-2"]
        assert cluster.requests[-1].query == {"labelSelector": "app=web", "includeObject": "Object"}
        server.logged(f"get {kind} status", kind=f"{kind}s", name="web")
        assert followed(server, f"{kind}s/web") == ["web-1"]
        assert cluster.requests[-1].query == {"labelSelector": "app=web", "includeObject": "Object", "watch": "true"}
        assert "not found" in status(server, f"{kind}s/nope").error(500, f"cannot get {kind} status")
    server.logged("Stopping streaming resource", kind="services", table="false")


def test_no_view_shows_the_pods_of_strangers(server, cluster, pods):
    expressions = [{"key": "app", "operator": "In", "values": ["web", "api"]}, {"key": "track", "operator": "Exists"}]
    cluster.add(workload("Deployment", "canary", selector={"matchExpressions": expressions}),
                obj("Service", "external", spec={}), cron_job("bare", None),
                workload("StatefulSet", "bare", selector={"matchLabels": {}}))
    assert names(status(server, "deployments/canary").ok()) == followed(server, "deployments/canary") == ["web-2"]
    assert cluster.requests[-1].query["labelSelector"] == "app in (api,web),track"
    for path in ["services/external", "cronjobs/bare", "statefulsets/bare"]:
        table = status(server, path).ok()
        assert (table["rows"], table["columnDefinitions"][-1]["name"]) == ([], "Node")
        assert followed(server, path) is None


def test_pods_on_a_node(server, cluster, pods):
    assert names(status(server, "nodes/node-1").ok()) == ["elsewhere", "web-1", "web-2"]
    assert cluster.requests[-1].query == {"fieldSelector": "spec.nodeName=node-1"}
    assert followed(server, "nodes/node-1") == ["web-1"]
    assert names(status(server, "nodes/node-1,metadata.name=web-1").ok()) == []


def test_one_object_referred_to(server, cluster):
    cluster.add(obj("PersistentVolumeClaim", "claim", "data", spec={"volumeName": "volume"}),
                obj("PersistentVolume", "volume", spec={"claimRef": {"namespace": "data", "name": "claim"}}),
                obj("Role", "edit", "data"), obj("ClusterRole", "view"),
                obj("RoleBinding", "local", "data", roleRef={"kind": "Role", "name": "edit"}),
                obj("RoleBinding", "wide", "data", roleRef={"kind": "ClusterRole", "name": "view"}),
                obj("ClusterRoleBinding", "all", roleRef={"name": "view"}))
    for path, namespace, name in [
        ("persistentvolumeclaims/claim", "data", "volume"),
        ("persistentvolumes/volume", "ignored", "claim"),
        ("rolebindings/local", "data", "edit"),
        ("rolebindings/wide", "data", "view"),
        ("clusterrolebindings/all", "ignored", "view"),
    ]:
        assert names(status(server, path, namespace).ok()) == followed(server, path, namespace) == [name]
        assert cluster.requests[-1].query == {"fieldSelector": f"metadata.name={name}", "watch": "true"}


def test_references_that_lead_nowhere(server, cluster):
    cluster.add(obj("PersistentVolumeClaim", "unbound"), obj("PersistentVolume", "free"), obj("Role", "edit"),
                obj("RoleBinding", "odd", roleRef={"kind": "User", "name": "edit"}))
    unbound = status(server, "persistentvolumeclaims/unbound")
    assert unbound.error(500, "cannot get persistentvolumeclaim status") == "resource name may not be empty"

    table = status(server, "persistentvolumes/free").ok()
    assert table["columnDefinitions"] and table["rows"] == []
    assert followed(server, "persistentvolumes/free") is None

    assert names(status(server, "rolebindings/odd").ok()) == ["edit"]
    odd = server.get("/api/stream/kind/rolebindings/odd/status", namespace="default")
    assert odd.error(500, "cannot watch resource") == "RoleRef.Kind not valid, should be 'Role' or 'ClusterRole'"


def test_several_objects_referred_to(server, cluster):
    cluster.add(obj("Service", "a"), obj("Service", "b"), ingress("shop", "b", "gone", "a", "b"), ingress("bare"),
                obj("Secret", "s"), obj("ServiceAccount", "robot", secrets=[{"name": n} for n in ("gone", "s", "s")]))
    table = status(server, "ingresses/shop").ok()
    assert (list(table), names(table)) == (["metadata", "columnDefinitions", "rows"], ["b", "a"])
    own = server.get("/api/kind/services", namespace="default", table=True).ok()
    assert (table["columnDefinitions"], table["rows"][::-1]) == (own["columnDefinitions"], own["rows"])
    assert followed(server, "ingresses/shop") == ["b"]
    assert names(status(server, "serviceaccounts/robot").ok()) == ["s", "s"]

    assert status(server, "ingresses/bare").ok() == {"metadata": {}, "columnDefinitions": None, "rows": []}
    assert followed(server, "ingresses/bare") is None


def test_resources_of_an_application(server, cluster):
    cluster.define("argoproj.io", "v1alpha1", "applications", "Application")
    web = {"kind": "Service", "name": "web", "status": "Synced", "namespace": "shop", "version": "v1",
           "health": {"status": "Healthy"}}
    cluster.add(obj("Application", "shop", status={"resources": [web, {"name": "bare"}]}), obj("Application", "new"),
                obj("Application", "broken", status={"resources": [{"name": 7}]}))
    table = status(server, "applications/shop").ok()
    assert [(c["name"], c["priority"]) for c in table["columnDefinitions"]] == [
        ("Name", 0), ("Status", 0), ("Health", 0), ("Kind", 0), ("Namespace", 0), ("Version", 1)]
    assert table["rows"] == [{"cells": ["web", "Synced", "Healthy", "Service", "shop", "v1"], "object": None},
                             {"cells": ["bare", "", "", "", "", ""], "object": None}]
    assert status(server, "applications/new").ok()["rows"] == []
    status(server, "applications/broken").error(500, "cannot get application status")
    assert followed(server, "applications/shop") is None

    cluster.intercept("/applications/shop$", respond({"columnDefinitions": [], "rows": []}))
    assert status(server, "applications/shop").text == "null"


def test_kinds_without_a_view_and_failures(server, cluster):
    assert status(server, "pods/a").text == "[]"
    server.logged("get resource status", kind="pods")
    assert followed(server, "pods/a") is None

    for path in ["/api/kind/pods/a/status", "/api/stream/kind/pods/a/status"]:
        server.get(path, context="x").error(500, "cannot connect to kubernetes")
    cluster.intercept("/pods$", refuse())
    for path in ["deployments/nope", "nodes/a"]:
        server.get(f"/api/stream/kind/{path}/status", namespace="default").error(500, "cannot watch resource")
