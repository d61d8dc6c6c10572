"""The dashboard's counts, the events of an object, and its link back to what delivered it."""

import pytest

from cluster import refuse, respond
from cluster.objects import obj, pod, workload

INSTANCE = "app.kubernetes.io/instance"
NONE = ("none", "", "")


def test_dashboard(server, cluster):
    cluster.add(obj("Node", "n"), pod("a"), pod("b"), pod("c", "data"), obj("RoleBinding", "r"))
    cluster.intercept("/secrets$", refuse())
    cluster.intercept("/jobs$", respond({"items": [{}, 7]}))
    cluster.intercept("/roles$", respond({"items": None}))
    plurals = """nodes services pods secrets deployments statefulsets daemonsets jobs resourcequotas limitranges
        cronjobs configmaps horizontalpodautoscalers ingresses networkpolicies persistentvolumeclaims
        serviceaccounts roles rolebindings""".split()

    counts = server.get("/api/dashboard", namespace="default").ok()
    assert list(counts) == [request.target.split("/")[-1] for request in cluster.requests] == plurals
    assert {plural: count for plural, count in counts.items() if count != 0} == {
        "nodes": 1, "pods": 2, "secrets": None, "jobs": None, "rolebindings": 1}
    assert server.get("/api/dashboard").ok()["pods"] == 3
    server.logged("get dashboard", namespace="default")


def test_events(server, cluster):
    cluster.add(obj("Event", "other", involvedObject={"uid": "2", "namespace": "default"}),
                obj("Event", "of-node", involvedObject={"uid": "3"}))
    event = cluster.add(obj("Event", "of-pod", involvedObject={"uid": "1", "namespace": "default"}))

    assert server.get("/api/events/1", namespace="default").ok() == [event]
    server.logged("listed events", uid="1", table="false")
    table = server.get("/api/events/1", namespace="default", table="1").ok()
    assert [row["cells"][0] for row in table["rows"]] == ["of-pod"]
    assert cluster.requests[-1].query == {"fieldSelector": "involvedObject.uid=1,involvedObject.namespace=default"}
    assert [len(server.get(f"/api/events/{uid}").ok()) for uid in ("1", "3", "3,metadata.name=of-node")] == [0, 1, 0]

    cluster.intercept("/events$", refuse(message="no"))
    assert server.get("/api/events/1").error(500, "cannot list events") == "failed to list events: no"
    assert server.get("/api/events/1", table=True).error(500, "cannot get resource") == "no"
    server.get("/api/events/1", table=True, context="x").error(500, "cannot connect to kubernetes")


@pytest.mark.parametrize("settings, of_pod, of_role", [
    ({"backlink.defaultInstanceType": "Helm"}, ("Application", "default", "shop"), ("Application", "", "rbac")),
    ({"backlink.defaultInstanceType": "helm"}, ("Release", "default", "shop"), ("Release", "", "rbac")),
    ({"backlink.argoCDNamespace": "argocd", "backlink.argoCDApplicationInstanceLabelKey": "owner"},
     ("Application", "argocd", "team"), NONE),
])
def test_backlink(start, cluster, settings, of_pod, of_role):
    server = start(settings, kubeconfig=cluster.kubeconfig())
    cluster.add(pod("a", labels={INSTANCE: "shop", "owner": "team"}), obj("ClusterRole", "a", labels={INSTANCE: "rbac"}),
                workload("Deployment", "a"))
    for plural, link in {"pods": of_pod, "clusterroles": of_role, "deployments": NONE, "jobs": NONE, "foos": NONE}.items():
        answer = server.get(f"/api/kind/{plural}/a/backlink", namespace="default").ok()
        assert list(answer.items()) == list(zip(["kind", "namespace", "name"], link))
    server.logged("get backlink by resource", kind="pods", name="a")
