"""Argo CD instances and applications, created or previewed."""

import pytest


@pytest.fixture
def argo(cluster):
    cluster.define("argoproj.io", "v1alpha1", "argocds", "ArgoCD")
    cluster.define("argoproj.io", "v1alpha1", "applications", "Application")


def instance(server, spec, **query):
    return server.post("/api/argo/argocds", {"name": "argo", "spec": spec}, **{"namespace": "ops", **query})


@pytest.mark.parametrize(("spec", "built"), [
    ("", {}),
    ("replicas: 2\ninsecure: true\nversion: 1.10\nempty:\nquoted: 'x'\n", {
        "empty": "", "insecure": "true", "quoted": "x", "replicas": "2", "version": "1.10"}),
    ("# nothing\n", None),
    ("~\n", None),
])
def test_an_instance_from_a_flat_spec(server, cluster, argo, spec, built):
    preview = instance(server, spec, preview="true").ok()
    assert preview == {"apiVersion": "argoproj.io/v1alpha1", "kind": "ArgoCD", "metadata": {"name": "argo"},
                       "spec": built}
    assert list(preview) == ["apiVersion", "kind", "metadata", "spec"] and cluster.list("argocds") == []
    server.logged("basic argocd created", context="test", namespace="ops", name="argo", preview="true",
                  options=spec.replace("\n", "\\n"))


def test_an_instance_is_created(server, cluster, argo):
    created = instance(server, "replicas: 2\n").ok()
    assert created["metadata"]["uid"] and cluster.get("argocds", "argo", "ops")["spec"] == {"replicas": "2"}


@pytest.mark.parametrize("spec", [
    "server:\n  route: true\n", "- a\n", "plain", "list: [1]\n",
    "a: &a [x, x, x, x, x, x, x, x, x, x]\n" + "".join(
        f"{chr(98 + i)}: &{chr(98 + i)} [{', '.join(['*' + chr(97 + i)] * 10)}]\n" for i in range(9)),
    "a: " + "[" * 100000, "a: &a\n  b: *a\n"])
def test_what_is_no_flat_spec_is_refused(server, cluster, argo, spec):
    for preview in ("true", "false"):
        instance(server, spec, preview=preview).error(500, "cannot create basic argocd")
    assert cluster.sent("POST") == []


APPLICATION = {"name": "shop", "project": "default", "path": "deploy", "repoURL": "https://x.invalid/r",
               "targetRevision": "HEAD", "chart": "", "namespace": "shop", "server": ""}


@pytest.mark.parametrize(("flags", "policy"), [
    ({"autoSync": False, "pruneResources": True, "selfHeal": True, "validateResources": True}, {"syncOptions": []}),
    ({"autoSync": True, "pruneResources": True, "selfHeal": False, "validateResources": True},
     {"automated": {"prune": True, "selfHeal": False}, "syncOptions": ["Validate=false"]}),
    ({"autoSync": True}, {"automated": {"prune": False, "selfHeal": False}, "syncOptions": []}),
])
def test_an_application(server, cluster, argo, flags, policy):
    built = {"kind": "Application", "apiVersion": "argoproj.io/v1alpha1", "metadata": {"name": "shop"}, "spec": {
        "destination": {"namespace": "shop", "server": ""},
        "source": {"path": "deploy", "repoURL": "https://x.invalid/r", "targetRevision": "HEAD", "chart": ""},
        "project": "default", "syncPolicy": policy}}
    path = "/api/namespaces/argocd/applications"
    preview = server.post(path, {**APPLICATION, **flags}, namespace="ignored", preview="true").ok()
    assert preview == built and list(preview) == list(built) and list(preview["spec"]) == list(built["spec"])
    server.logged("application argocd created", context="test", namespace="argocd", preview="true")
    assert cluster.list("applications") == []

    created = server.post(path, {**APPLICATION, **flags}).ok()
    assert cluster.sent("POST")[-1].path == "/apis/argoproj.io/v1alpha1/namespaces/argocd/applications"
    assert cluster.sent("POST")[-1].json == built
    assert created["metadata"]["namespace"] == "argocd" and created["spec"] == built["spec"]


def test_application_refusals(server, cluster, argo):
    path = "/api/namespaces/argocd/applications"
    server.post(path, {**APPLICATION, "autoSync": "yes"}).error(400, "model validation error")
    server.post(path, APPLICATION, context=None).error(400, "model validation error")
    server.post(path, "").error(400, "model validation error")
    server.post(path, {**APPLICATION, "name": ""}).error(500, "cannot create application argocd")
    server.post(path, APPLICATION, context="absent").error(500, "cannot connect to kubernetes")
