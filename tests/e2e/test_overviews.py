"""The dashboard's counts, the events of an object, its link back to what delivered it, and what nodes offer
against what their pods ask for."""

import json

import pytest

from cluster import refuse, respond
from cluster.objects import obj, pod, workload
from harness import PRESET
from harness.tables import names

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


def test_dashboard_counts_without_building_items(start, cluster):
    # Memory that the address sanitizer holds back after it is freed would count as well.
    server = start(kubeconfig=cluster.kubeconfig(), env={"ASAN_OPTIONS": "quarantine_size_mb=0"})

    padding = [{"name": f"V{number}", "value": "x" * 40} for number in range(20)]
    cluster.add(*(pod(f"p-{number}", containers=[{"name": "main", "env": padding}]) for number in range(5000)))
    listed_mb = len(json.dumps(cluster.list("pods"))) / 2**20
    before = server.peak_resident_mb
    assert server.get("/api/dashboard", namespace="default").ok()["pods"] == 5000
    # The answer's text has to be held, but a tree of its items would take several times as much. The
    # thread sanitizer shadows every byte with more.
    assert server.peak_resident_mb - before < 4 * listed_mb * (4 if PRESET == "tsan" else 1)


def test_events(server, cluster):
    cluster.add(obj("Event", "other", involvedObject={"uid": "2", "namespace": "default"}),
                obj("Event", "of-node", involvedObject={"uid": "3"}))
    event = cluster.add(obj("Event", "of-pod", involvedObject={"uid": "1", "namespace": "default"}))

    assert server.get("/api/events/1", namespace="default").ok() == [event]
    server.logged("listed events", uid="1", table="false")
    table = server.get("/api/events/1", namespace="default", table="1").ok()
    assert names(table) == ["of-pod"]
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


def test_node_capacity_against_requests_and_limits(server, cluster):
    def asking(name, phase="Running", node="n", cpu=None, memory=None, limits=None):
        requests = {key: value for key, value in {"cpu": cpu, "memory": memory}.items() if value}
        made = pod(name, containers=[{"name": "main", "resources": {"requests": requests, "limits": limits or {}}},
                                     {"name": "side"}], node=node, phase=phase)
        made["spec"]["initContainers"] = [{"name": "init", "resources": {"requests": {"cpu": "64", "memory": "1Ei"}}}]
        return made

    cluster.add(obj("Node", "n", status={"capacity": {"cpu": "2", "memory": "1073741824"}}),
                obj("Node", "m", status={"capacity": {"memory": "1500001"}}),
                asking("quarter", cpu="250m", memory="1.5M", limits={"memory": "0.5M"}),
                asking("pending", phase="Pending", cpu="0.0001", memory="1", limits={"cpu": "1"}),
                asking("done", phase="Succeeded", cpu="1"), asking("failed", phase="Failed", cpu="1"),
                asking("elsewhere", node="m", memory="1500001"))

    assert server.get("/api/metrics/nodes/n").text == (
        '{"cpu":{"total":2000,"requests":251,"limits":1000},"memory":{"total":1074,"requests":2,"limits":1}}')
    assert cluster.requests[-1].query == {"fieldSelector": "spec.nodeName=n,status.phase!=Failed,status.phase!=Succeeded"}
    # Each node is rounded up on its own, and then they are added.
    assert server.get("/api/metrics/nodes").ok()["memory"] == {"total": 1074 + 2, "requests": 2 + 2, "limits": 1}

    cluster.intercept("/nodes/m$", refuse(404, "gone", "NotFound"), method="GET")
    assert server.get("/api/metrics/nodes").error(500, "cannot get nodes metrics") == "gone"
