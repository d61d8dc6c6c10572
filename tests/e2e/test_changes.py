"""Creating, replacing, deleting and scaling objects of any kind; namespaces; the cordon."""

import json

import pytest

from cluster import hang_up, respond
from cluster.objects import obj, pod, workload

CANNOT_CONNECT = "cannot connect to kubernetes"
SCALE = "/api/namespaces/default/kind/{}/scale{}"


@pytest.fixture
def definitions(cluster):
    cluster.define("example.com", "v1", "widgets", "Widget")
    cluster.define("example.com", "v1", "gadgets", "Gadget", scope="Cluster")


def custom(kind, name, **members):
    return obj(kind, name, apiVersion="example.com/v1", **members)


def test_create(server, cluster, definitions):
    for body, target in [
        (workload("Deployment", "a"), "/apis/apps/v1/namespaces/query/deployments"),
        (workload("Deployment", "a", "body"), "/apis/apps/v1/namespaces/body/deployments"),
        (obj("CronJob", "a"), "/apis/batch/v1beta1/namespaces/query/cronjobs"),
        (obj("Endpoints", "a"), "/api/v1/namespaces/query/endpoints"),
        (obj("ClusterRole", "a", "body"), "/apis/rbac.authorization.k8s.io/v1/clusterroles"),
        (custom("Widget", "a"), "/apis/example.com/v1/namespaces/query/widgets"),
        (custom("Gadget", "a"), "/apis/example.com/v1/gadgets"),
    ]:
        text = json.dumps(body, indent=1)
        created = server.post("/api/kind", text, namespace="query").ok()
        assert (cluster.requests[-1].target, cluster.requests[-1].body.decode()) == (target, text)
        assert created["metadata"]["uid"] and ("kind" in created) == ("apiVersion" in body)
    server.logged("create resource", namespace="query", kind="CronJob")

    taken = server.post("/api/kind", obj("Endpoints", "a"), namespace="query")
    assert taken.error(409, "create resource") == 'endpoints "a" already exists'


def test_bodies_that_name_no_kind_create_nothing(server, cluster, definitions):
    for body in ["kind: Pod\nmetadata: {name: a}", "", "[]", '{"kind": "Pod", "metadata": 7}', custom("Foo", "a")]:
        server.post("/api/kind", body, namespace="default").error(500, CANNOT_CONNECT)
    assert cluster.sent("POST") == []


def test_update(server, cluster, definitions):
    node = cluster.add(obj("Node", "n"))
    edited = {**node, "spec": {"podCIDR": "10.0.0.0/24"}}
    assert server.put("/api/kind/nodes/n", edited, namespace="ignored").ok() == cluster.get("nodes", "n")
    assert cluster.get("nodes", "n")["spec"] == edited["spec"]
    server.logged("update resource", namespace="ignored", kind="nodes", name="n")
    assert "has been modified" in server.put("/api/kind/nodes/n", edited).error(409, "update resource")

    cluster.add(custom("Gadget", "g"))
    answer = server.put("/api/kind/gadgets/other", custom("Gadget", "g", size=2), namespace="ignored").ok()
    assert (answer["kind"], cluster.get("gadgets", "g")["size"]) == ("Gadget", 2)
    assert server.put("/api/kind/foos/g", {}).error(500, CANNOT_CONNECT) == "resource not found"


def test_delete(server, cluster, definitions):
    cluster.add(workload("Deployment", "a"), obj("PersistentVolumeClaim", "a"), workload("ReplicaSet", "a"),
                obj("Namespace", "a"), custom("Widget", "a"), custom("Gadget", "a"))
    answers = {}
    for plural, target in {
        "deployments": "/apis/apps/v1/namespaces/default/deployments/a?propagationPolicy=Foreground",
        "persistentvolumeclaims": "/api/v1/namespaces/default/persistentvolumeclaims/a?propagationPolicy=Foreground",
        "replicasets": "/apis/apps/v1/namespaces/default/replicasets/a?propagationPolicy=Background",
        "namespaces": "/api/v1/namespaces/a?propagationPolicy=Background",
        "widgets": "/apis/example.com/v1/namespaces/default/widgets/a",
        "gadgets": "/apis/example.com/v1/gadgets/a",
    }.items():
        answers[plural] = server.delete(f"/api/kind/{plural}/a", namespace="default").ok()
        assert (cluster.requests[-1].target, cluster.requests[-1].body) == (target, b"")
    assert list(answers["deployments"]) == ["metadata", "spec"]
    assert (answers["replicasets"]["status"], answers["widgets"]) == ("Success", [])

    cluster.intercept("/secrets/", hang_up)
    for plural, status, reason in [("pods", 404, "delete resource"), ("secrets", 500, "delete resource"),
                                   ("widgets", 500, CANNOT_CONNECT), ("foos", 500, CANNOT_CONNECT)]:
        server.delete(f"/api/kind/{plural}/a", namespace="default").error(status, reason)


def test_scale(server, cluster):
    cluster.add(workload("Deployment", "web"), pod("p"))
    for direction, replicas in [("down", 0), ("down", 0), ("up", 1), ("up", 2)]:
        version = cluster.get("deployments", "web")["metadata"]["resourceVersion"]
        answer = server.put(SCALE.format("deployments/web", direction), namespace="ignored")
        assert (answer.status, answer.text) == (204, "")
        assert cluster.requests[-1].json["metadata"]["resourceVersion"] == version
        assert cluster.get("deployments", "web")["spec"]["replicas"] == replicas
    server.logged("resources", kind="deployments")
    server.logged("scaled down", namespace="default", kind="deployments", name="web")

    server.put(SCALE.format("pods/p", "up")).error(500, "cannot scale up")
    stale = {**cluster.requests[1].json, "spec": {"replicas": 9}}
    cluster.intercept("/scale$", respond(stale), method="GET")
    assert "has been modified" in server.put(SCALE.format("deployments/web", "down")).error(500, "cannot scale down")


def test_scales_of_other_versions(server, cluster):
    cluster.add(workload("Deployment", "web"))

    def scale(**members):
        """What the API server answers, at the deployment's present version."""
        version = cluster.get("deployments", "web")["metadata"]["resourceVersion"]
        return {"kind": "Scale", "apiVersion": "autoscaling/v1", "metadata": {"name": "web", "resourceVersion": version},
                "spec": {"replicas": 3, "future": [2**64 - 1, 0.1]}, **members}

    def scale_up(**members):
        cluster.intercept("/scale$", respond(scale(**members)), method="GET")
        return server.put(SCALE.format("deployments/web", "up"))

    for members in [{"kind": "Deployment"}, {"apiVersion": "apps/v1"}, {"spec": {"replicas": "3"}}, {"spec": 3}]:
        scale_up(**members).error(500, "cannot scale up")
    assert cluster.sent("PUT") == []

    for version, status, selector in [
        ("apps/v1beta2", {"selector": {"b": "2", "a.b": "3", "a": "1"}}, "a=1,a.b=3,b=2"),
        ("extensions/v1beta1", {"selector": {"a": "1"}, "targetSelector": "a=1,!c"}, "a=1,!c"),
    ]:
        read = scale()
        assert scale_up(apiVersion=version, status={"replicas": 2, **status}).status == 204
        assert cluster.requests[-1].json == {
            **read, "spec": {**read["spec"], "replicas": 4}, "status": {"replicas": 2, "selector": selector}}


def test_create_namespace(server, cluster):
    for body in [{}, {"name": ""}, "[]"]:
        server.post("/api/namespaces", body).error(400, "model validation error")
    assert cluster.requests == []

    assert server.post("/api/namespaces", {"name": "team-a"}).ok() == cluster.get("namespaces", "team-a")
    assert cluster.requests[-1].json["metadata"] == {"name": "team-a"}
    server.logged("namespace created", context="test", name="team-a")
    assert "already exists" in server.post("/api/namespaces", {"name": "team-a"}).error(500, "cannot create namespace")


def test_cordon_toggles_and_keeps_everything_else(server, cluster):
    node = cluster.add(obj("Node", "n", spec={"future": [2**63 - 1, 0.30000000000000004, "<é>", None]}))
    assert server.put("/api/nodes/n/cordon").ok()["spec"]["unschedulable"] is True
    assert cluster.requests[-1].json == {
        "kind": "Node", "apiVersion": "v1", **node, "spec": {**node["spec"], "unschedulable": True}}
    assert server.put("/api/nodes/n/cordon").ok()["spec"] == node["spec"]
    server.logged("node cordoned", name="n")

    assert server.put("/api/nodes/none/cordon").error(500, "cannot cordon node") == 'nodes "none" not found'
    cluster.intercept("/nodes/n$", respond(node), method="GET")
    assert "has been modified" in server.put("/api/nodes/n/cordon").error(500, "cannot cordon node")
