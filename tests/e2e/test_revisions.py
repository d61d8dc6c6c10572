"""The revisions of a deployment, and going back to one."""

import pytest

from cluster import respond
from cluster.objects import obj, workload

WEB = "/api/namespaces/default/deployments/web"
REVISION = "deployment.kubernetes.io/revision"
WEB_LABELS = {"app.kubernetes.io/part-of": "shop", "app": "web"}


def replica_set(name, annotations, owner=None, labels=None, **members):
    metadata = {"annotations": annotations, "creationTimestamp": "2021-03-04T01:06:07Z",
                "ownerReferences": [owner] if owner else []}
    template = {"metadata": {"labels": {"app": "web", "pod-template-hash": name}},
                "spec": {"containers": [{"name": "main", "image": name}, {"name": "side", "image": "envoy"}]}}
    spec = {"template": template, **members.pop("spec", {})}
    return obj("ReplicaSet", name, labels={**WEB_LABELS, **(labels or {})}, metadata=metadata, spec=spec, **members)


@pytest.fixture
def deployment(cluster):
    selector = {"matchLabels": WEB_LABELS, "matchExpressions": [{"key": "canary", "operator": "DoesNotExist"}]}
    web = workload("Deployment", "web", selector=selector, future=2**63 - 1)
    web["metadata"].update(uid="web", annotations={REVISION: "3"})
    cluster.add(
        replica_set("a-foreign", {REVISION: "1"}, {"uid": "other", "controller": True}),
        replica_set("a-canary", {REVISION: "2"}, labels={"canary": "yes"}),
        replica_set("b-active", {REVISION: "3", "kubernetes.io/change-cause": "new image"},
                    {"uid": "web", "controller": True}, spec={"replicas": 3}, status={"replicas": 2, "readyReplicas": 1}),
        replica_set("c-orphan", {REVISION: "1", "kubernetes.io/change-cause": ""}, {"uid": "other"}),
        replica_set("d-unnumbered", {}))
    return cluster.add(web)


@pytest.mark.parametrize("zone, age", [("UTC", "2021-03-04T01:06:07Z"), ("NST3:30", "2021-03-03T21:36:07-03:30")])
def test_revisions(start, cluster, deployment, zone, age):
    server = start(kubeconfig=cluster.kubeconfig(), env={"TZ": zone})
    table = server.get(f"{WEB}/revisions", namespace="ignored").ok()
    assert [(c["name"], c["type"]) for c in table["columnDefinitions"]][:2] == [("Revision", "integer"), ("Active", "string")]
    assert [row["cells"] for row in table["rows"]] == [
        [3, "true", "new image", 3, 2, 1, ["b-active", "envoy"], ["main", "side"], age],
        [1, "", "<none>", None, 0, 0, ["c-orphan", "envoy"], ["main", "side"], age],
        [0, "", "<none>", None, 0, 0, ["d-unnumbered", "envoy"], ["main", "side"], age],
    ]
    assert table["rows"][0]["object"] == {"metadata": {"name": "3", "namespace": "default", "creationTimestamp": None}}
    assert cluster.requests[-1].query == {"labelSelector": "app=web,app.kubernetes.io/part-of=shop,!canary"}
    server.logged("get deployment revisions", level="debug", namespace="default", name="web")
    server.get(f"{WEB}x/revisions").error(500, "cannot get deployment revisions")


def test_undo_changes_the_template_alone(server, cluster, deployment):
    assert server.post(f"{WEB}/undo", revision="1").ok() == cluster.get("deployments", "web")
    sent = cluster.requests[-1].json
    template = cluster.get("replicasets", "c-orphan")["spec"]["template"]
    assert sent == {"kind": "Deployment", "apiVersion": "apps/v1", **deployment,
                    "spec": {**deployment["spec"], "template": template}}
    server.logged("undo deployment", level="debug", revision="1")

    cluster.intercept("/deployments/web$", respond(deployment), method="GET")
    assert "has been modified" in server.post(f"{WEB}/undo", revision="3").error(500, "cannot undo deployment")


def test_undo_to_no_revision_changes_nothing(server, cluster, deployment):
    for revision in [None, "abc"]:
        assert "'numeric' tag" in server.post(f"{WEB}/undo", revision=revision).error(400, "model validation error")
    for revision in ["01", "2", "-1"]:
        assert server.post(f"{WEB}/undo", revision=revision).error(500, "cannot undo deployment") == "No revision found"

    # A selector that asks for nothing chooses no replica set, rather than every one of the namespace.
    cluster.add(workload("Deployment", "bare", selector={}))
    bare = "/api/namespaces/default/deployments/bare"
    assert server.get(f"{bare}/revisions").ok()["rows"] == []
    assert server.post(f"{bare}/undo", revision="3").error(500, "cannot undo deployment") == "No revision found"
    assert cluster.sent("PUT") == []
