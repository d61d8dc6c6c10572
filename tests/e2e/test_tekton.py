"""Tekton runs started, previewed and cancelled, pipeline resources, and what belongs to Tekton objects."""


import pytest

from cluster.objects import obj, pod

PARAMS = [{"name": "text", "value": "x"}, {"name": "list", "value": ["1", "2"]}, {"name": "none", "value": None}]


@pytest.fixture
def tekton(cluster):
    for plural, kind, version in [("tasks", "Task", "v1beta1"), ("clustertasks", "ClusterTask", "v1beta1"),
                                  ("pipelines", "Pipeline", "v1beta1"), ("taskruns", "TaskRun", "v1beta1"),
                                  ("pipelineruns", "PipelineRun", "v1beta1"),
                                  ("pipelineresources", "PipelineResource", "v1alpha1")]:
        cluster.define("tekton.dev", version, plural, kind, scope="Cluster" if plural == "clustertasks" else "Namespaced")


def start(server, what, name, body, **query):
    return server.post(f"/api/tekton/{what}/{name}/start", body, **{"namespace": "ci", **query})


def test_a_task_run_as_previewed_and_as_created(server, cluster, tekton):
    built = {"apiVersion": "tekton.dev/v1beta1", "kind": "TaskRun",
             "metadata": {"generateName": "build-run-", "namespace": "ci"},
             "spec": {"params": PARAMS, "taskRef": {"kind": "Task", "name": "build"}}}
    preview = start(server, "tasks", "build", {"params": PARAMS}, preview="true")
    assert preview.ok() == built
    assert list(preview.json) == ["apiVersion", "kind", "metadata", "spec"]
    assert cluster.list("taskruns") == []
    server.logged("task tekton started", context="test", name="build", namespace="ci", preview="true")

    created = start(server, "tasks", "build", {"params": PARAMS}).ok()
    assert created["metadata"]["name"].startswith("build-run-")
    assert cluster.sent("POST", "taskruns")[-1].json == built
    assert cluster.sent("POST")[-1].path == "/apis/tekton.dev/v1beta1/namespaces/ci/taskruns"


def test_start_bodies(server, cluster, tekton):
    run = start(server, "clustertasks", "lint", {}, preview="true").ok()
    assert (run["metadata"]["namespace"], run["spec"]) == ("ci", {"params": None, "taskRef": {"kind": "ClusterTask", "name": "lint"}})
    assert start(server, "tasks", "t", {"params": []}, preview="true").ok()["spec"]["params"] == []
    body = {"params": PARAMS[:1], "pipelineRef": {"name": "other"},
            "resources": [{"name": "source", "resourceRef": {"name": "repo"}}]}
    run = start(server, "pipelines", "deploy", body).ok()
    assert cluster.sent("POST", "pipelineruns")[-1].json == {
        "apiVersion": "tekton.dev/v1beta1", "kind": "PipelineRun",
        "metadata": {"generateName": "deploy-run-", "namespace": "ci"},
        "spec": {"params": PARAMS[:1], "pipelineRef": {"name": "deploy"}, "resources": body["resources"]}}
    assert run["kind"] == "PipelineRun"
    server.logged("pipeline tekton started", name="deploy")
    assert start(server, "tasks", "t", {"params": []}, namespace="").error(500, "cannot start task tekton")


@pytest.mark.parametrize(("what", "reason"), [
    ("tasks", "cannot start task tekton"), ("clustertasks", "cannot start clustertask tekton"),
    ("pipelines", "cannot start pipeline tekton")])
def test_start_refusals(server, cluster, tekton, what, reason):
    for preview in ("true", "false"):
        message = start(server, what, "t", {"params": [{"name": "p"}]}, preview=preview).error(500, reason)
        assert message.endswith('impossible ArrayOrString.Type: ""')
    for body in [{"params": [{"name": "p", "value": {"type": "string", "stringVal": "x"}}]},
                 {"params": [{"name": "p", "value": 5}]}, {"params": [{"name": "p", "value": ["a", 1]}]}, ""]:
        start(server, what, "t", body).error(400, "model validation error")
    start(server, what, "t", {}, context=None).error(400, "model validation error")
    assert cluster.sent("POST") == []


@pytest.mark.parametrize(("plural", "status"), [("taskruns", "TaskRunCancelled"), ("pipelineruns", "PipelineRunCancelled")])
def test_cancel_a_run(server, cluster, tekton, plural, status):
    kind = plural[:-1]
    cluster.add(obj("TaskRun" if kind == "taskrun" else "PipelineRun", "fresh", "ci", spec={"params": []}),
                obj("TaskRun" if kind == "taskrun" else "PipelineRun", "again", "ci", spec={"status": "Other"}))
    for name in ("fresh", "again"):
        run = server.delete(f"/api/tekton/{plural}/{name}/cancel", namespace="ci").ok()
        assert run["spec"]["status"] == status == cluster.get(plural, name, "ci")["spec"]["status"]
        assert cluster.sent("PATCH")[-1].body == f'[{{"op":"add","path":"/spec/status","value":"{status}"}}]'.encode()
        server.logged(f"canceled {kind}", name=name, namespace="ci")
    assert "not found" in server.delete(f"/api/tekton/{plural}/absent/cancel", namespace="ci").error(
        500, f"cannot cancel {kind}")


def test_pipeline_resources(server, cluster, tekton):
    body = {"name": "repo", "namespace": "ignored", "type": "git", "url": "https://x.invalid/r", "revision": "main"}
    preview = server.post("/api/kind/pipelineresources", body, namespace="ci", preview="true").ok()
    assert preview == {"apiVersion": "tekton.dev/v1alpha1", "kind": "PipelineResource",
                       "metadata": {"name": "repo", "namespace": "ci"},
                       "spec": {"params": [{"name": "url", "value": "https://x.invalid/r"},
                                           {"name": "revision", "value": "main"}], "type": "git"}}
    assert cluster.list("pipelineresources") == []
    server.logged("pipeline resource created")
    digest = server.post("/api/kind/pipelineresources", {"name": "i", "type": "image", "digest": "sha"},
                         namespace="ci", preview="true").ok()
    assert digest["spec"] == {"params": [{"name": "digest", "value": "sha"}], "type": "image"}
    bare = server.post("/api/kind/pipelineresources", {"name": "b"}, namespace="", preview="true").ok()
    assert (bare["metadata"], bare["spec"]) == ({"name": "b"}, {"type": ""})

    assert server.post("/api/kind/pipelineresources", body, namespace="ci").ok()["metadata"]["uid"]
    assert cluster.get("pipelineresources", "repo", "ci")["spec"]["type"] == "git"
    server.post("/api/kind/pipelineresources", {"name": "b"}, namespace="").error(500, "cannot create pipeline resource")
    server.post("/api/kind/pipelineresources", "[", namespace="ci").error(400, "model validation error")


def names(table):
    return [row["cells"][0] for row in table["rows"]]


def test_what_belongs_to_tekton_objects(server, cluster, tekton):
    cluster.add(obj("TaskRun", "build-1", "ci", {"tekton.dev/task": "build"}),
                obj("TaskRun", "lint-1", "ci", {"tekton.dev/clusterTask": "lint"}),
                obj("TaskRun", "lint-2", "qa", {"tekton.dev/clusterTask": "lint"}),
                obj("PipelineRun", "deploy-1", "ci", {"tekton.dev/pipeline": "deploy"}),
                pod("build-1-pod", "ci", {"tekton.dev/taskRun": "build-1"}),
                pod("deploy-1-pod", "ci", {"tekton.dev/pipelineRun": "deploy-1"}))
    for path, found, query, message in [
        ("tasks/build", ["build-1"], {"labelSelector": "tekton.dev/task=build"}, "get tasks status"),
        ("clustertasks/lint", ["lint-1", "lint-2"], {"labelSelector": "tekton.dev/clusterTask=lint"},
         "get clustertask status"),
        ("pipelines/deploy", ["deploy-1"], {"labelSelector": "tekton.dev/pipeline=deploy"}, "get pipeline status"),
        ("taskruns/build-1", ["build-1-pod"], {"labelSelector": "tekton.dev/taskRun=build-1", "includeObject": "Object"},
         "get tasksrun status"),
        ("pipelineruns/deploy-1", ["deploy-1-pod"],
         {"labelSelector": "tekton.dev/pipelineRun=deploy-1", "includeObject": "Object"}, "get pipelinerun status"),
        ("tasks/absent", [], {"labelSelector": "tekton.dev/task=absent"}, "get tasks status"),
    ]:
        assert names(server.get(f"/api/kind/{path}/status", namespace="ci").ok()) == found
        assert cluster.requests[-1].query == query
        server.logged(message, name=path.split("/")[1])
        if not found:
            continue
        with server.events(f"/api/stream/kind/{path}/status", namespace="ci") as stream:
            assert names(next(stream)[1]) == found[:1]
            assert cluster.requests[-1].query == {**query, "watch": "true"}
    table = server.get("/api/kind/taskruns/build-1/status", namespace="ci").ok()
    assert table["rows"][0]["object"]["spec"]["nodeName"] == "node-1"


def test_without_tekton_only_the_views_of_runs_stay_empty(server):
    server.get("/api/kind/tasks/build/status").error(500, "cannot get tasks status")
    assert names(server.get("/api/kind/taskruns/build-1/status").ok()) == []
