"""Restarts and image updates."""

import re
import subprocess
import time
from datetime import datetime

import pytest

from cluster import respond
from cluster.objects import workload
from test_connection import kubectl

RESTARTED_AT = "kubectl.kubernetes.io/restartedAt"
WEB = "/api/namespaces/default/deployments/web"


def but_for_version(stored):
    return {**stored, "metadata": {**stored["metadata"], "resourceVersion": None}}


@pytest.mark.parametrize("kind, zone, suffix, annotations", [
    ("Deployment", "UTC0", "Z", {}),
    ("StatefulSet", "EAST-2", "+02:00", {"kept": "yes", RESTARTED_AT: "long ago"}),
    ("DaemonSet", "WEST3:30", "-03:30", {"kept": "yes"}),
])
def test_a_restart_stamps_the_template_and_keeps_the_rest(start, cluster, kind, zone, suffix, annotations):
    server = start(kubeconfig=cluster.kubeconfig(), env={"TZ": zone})
    word = kind.lower()
    web = workload(kind, "web", fromTheFuture={"ratio": 0.5, "big": 2**63 - 1, "none": None})
    web["spec"]["template"]["metadata"].update({"annotations": annotations} if annotations else {})
    expected = cluster.add(web)

    began = int(time.time())
    answer = server.post(f"/api/namespaces/default/{word}s/web/rollout/restart").ok()
    stamp = answer["spec"]["template"]["metadata"]["annotations"][RESTARTED_AT]
    assert re.fullmatch(r"[\d-]{10}T[\d:]{8}" + re.escape(suffix), stamp)
    assert began <= datetime.fromisoformat(stamp).timestamp() <= time.time()
    expected["spec"]["template"]["metadata"]["annotations"] = {**annotations, RESTARTED_AT: stamp}
    assert but_for_version(answer) == but_for_version(expected)
    server.logged(f"{word} restarted", namespace="default", name="web")

    missing = server.post(f"/api/namespaces/default/{word}s/nope/rollout/restart")
    assert missing.error(500, f"cannot restart {word}") == f'{word}s.apps "nope" not found'


def test_kubectl_and_this_server_stamp_the_same_annotation(start, cluster):
    server = start(kubeconfig=cluster.kubeconfig(), env={"TZ": "UTC0"})
    cluster.add(workload("Deployment", "web"))
    subprocess.check_call(kubectl(server, "rollout", "restart", "deployment/web"), env={"TZ": "UTC0"})
    (by_kubectl,) = cluster.get("deployments", "web")["spec"]["template"]["metadata"]["annotations"].items()
    ours = server.post(f"{WEB}/rollout/restart").ok()["spec"]["template"]["metadata"]["annotations"]
    assert list(ours) == [by_kubectl[0]] == [RESTARTED_AT]
    assert len(ours[RESTARTED_AT]) == len(by_kubectl[1])


def test_an_image_update_changes_the_named_containers_alone(server, cluster):
    web = workload("Deployment", "web")
    web["spec"]["template"]["spec"] = {
        "initContainers": [{"name": "web", "image": "old"}],
        "containers": [{"name": name, "image": "old", "args": ["-v"]} for name in ("sidecar", "web", "blank")]}
    expected = cluster.add(web)
    expected["spec"]["template"]["spec"]["containers"][1]["image"] = "new"

    for body in [{"containers": {"web": "new", "blank": "", "unknown": "new"}}, {}]:
        assert but_for_version(server.put(f"{WEB}/updateversion", body).ok()) == but_for_version(expected)
    server.logged("deployment versions updated", namespace="default", name="web")
    for body in [None, {"containers": ["web"]}, {"containers": {"web": 5}}]:
        server.put(f"{WEB}/updateversion", body).error(400, "model validation error")
    server.put(f"{WEB}/updateversion", {}, context=None).error(400, "model validation error")
    server.post(f"{WEB}/rollout/restart", context=None).error(400, "model validation error")
    assert (len(cluster.sent("GET")), len(cluster.sent("PUT"))) == (2, 2)


def test_a_change_in_between_is_not_overwritten(server, cluster):
    stale = cluster.add(workload("Deployment", "web"))
    current = cluster.update(workload("Deployment", "web", replicas=5))
    cluster.intercept("/deployments/web$", respond(stale), "GET")
    assert "has been modified" in server.post(f"{WEB}/rollout/restart").error(500, "cannot restart deployment")
    assert (cluster.get("deployments", "web"), len(cluster.sent("PUT"))) == (current, 1)


def test_answers_of_the_wrong_shape(server, cluster):
    stored = cluster.add(workload("Deployment", "web"))
    body = {"containers": {"": "new"}}
    cluster.intercept("/deployments/web$", respond({**stored, "spec": 5}), "GET")
    server.put(f"{WEB}/updateversion", body).error(500, "cannot update deployment versions")
    assert not cluster.sent("PUT")

    for containers in (5, [5, None]):
        spec = {"template": {"spec": {"containers": containers}}}
        cluster.intercept("/deployments/web$", respond({"metadata": {"name": "web"}, "spec": spec}), "GET")
        assert server.put(f"{WEB}/updateversion", body).ok()["spec"] == spec
