"""How plurals are resolved, what is cached, and custom resources."""

import os

from cluster import Cluster, refuse, respond
from cluster.objects import obj

WIDGETS = "/api/customresources/example.com/v1/widgets"


def discoveries(cluster):
    return len(cluster.sent("GET", "^/apis$"))


def table(server, plural="pods", **query):
    return server.get(f"/api/kind/{plural}", table=True, **query)


def test_a_new_kind_is_found_with_the_present_credentials(server, cluster):
    table(server).ok()
    cluster.credentials = {"Bearer renewed": "admin"}
    server.write_kubeconfig(cluster.kubeconfig(user={"token": "renewed"}))
    cluster.define("example.com", "v1", "widgets", "Widget")
    cluster.intercept("/apis/apps/v1$", respond("down", 503))
    table(server, "widgets").ok()
    assert discoveries(cluster) == 2


def test_the_disk_cache_serves_a_restart_for_a_day(start, cluster, tmp_path):
    def restart():
        table(start(home=tmp_path, kubeconfig=cluster.kubeconfig("arn:aws:eks/../a")), context="arn:aws:eks/../a").ok()
        return discoveries(cluster)

    async def tagged(request):
        unchanged = request.header("if-none-match") == '"1"'
        await request.answer(304 if unchanged else 200, b"" if unchanged else {"versions": ["v1"]}, {"ETag": '"1"'})

    cluster.intercept("^/api$", tagged)
    assert [restart(), restart()] == [1, 1]
    [file] = (tmp_path / "settings/cache/discovery").glob("*/*")
    os.utime(file, (0, file.stat().st_mtime - 25 * 3600))
    assert restart() == 2
    assert [r.header("if-none-match") for r in cluster.sent("GET", "^/api$")] == [None, '"1"']


def test_a_context_that_names_another_server_starts_afresh(server, cluster):
    cluster.define("old.example.com", "v1", "widgets", "Widget")
    table(server, "widgets").ok()
    with Cluster() as other:
        other.define("new.example.com", "v2", "widgets", "Widget")
        server.write_kubeconfig(other.kubeconfig())
        table(server, "widgets").ok()


def test_invented_contexts_stay_inside_a_bounded_cache(start_in_cluster, cluster):
    cluster.intercept("^/apis$", respond({"groups": []}))
    server = start_in_cluster(cluster)
    for context in [*range(140), "..", ".", "../../x", "/", "x" * 5000]:
        table(server, context=context).ok()
    files = [path.relative_to(server.folder).parts for path in server.folder.rglob("*") if path.is_file()]
    assert len(files) == 128 and all(parts[:2] == ("cache", "discovery") and len(parts) == 4 for parts in files)


def test_api_resources(server, cluster):
    cluster.intercept("/apis/batch/v1$", refuse())
    resources = server.get("/api/apiresources").ok()
    by_name = {resource["name"]: resource for resource in resources}
    assert len(by_name) == len(resources)
    assert list(by_name["clusterroles"].items()) == [("name", "clusterroles"), ("group", "rbac.authorization.k8s.io"),
                                                     ("scope", "Cluster"), ("version", "v1"), ("kind", "ClusterRole")]
    assert [name in by_name for name in ("deployments/scale", "cronjobs", "jobs", "pods")] == [True, True, False, False]

    server.get("/api/kind/storageclasses").ok()
    assert discoveries(cluster) == 1


def test_each_plural_comes_from_the_first_group_and_its_preferred_version(server, cluster):
    def version(group, name):
        return {"groupVersion": f"{group}/{name}", "version": name}

    cluster.intercept("^/apis$", respond({"groups": [
        {"name": "a.io", "versions": [version("a.io", "v1"), version("a.io", "v2")], "preferredVersion": version("a.io", "v2")},
        {"name": "b.io", "versions": [version("b.io", "v1")], "preferredVersion": version("b.io", "v1")}]}))
    for path, plurals in {"a.io/v1": ["things", "old"], "a.io/v2": ["things"], "b.io/v1": ["things", "other"]}.items():
        cluster.intercept(f"^/apis/{path}$", respond({"resources": [{"name": p, "namespaced": True, "kind": "K"} for p in plurals]}))

    listed = [(r["name"], r["group"], r["version"]) for r in server.get("/api/apiresources").ok()]
    assert listed == [("things", "a.io", "v2"), ("old", "a.io", "v1"), ("other", "b.io", "v1")]
    table(server, "things", namespace="default")
    assert cluster.requests[-1].target == "/apis/a.io/v2/namespaces/default/things?includeObject=Metadata"


def test_a_failed_group_list_is_an_error_and_is_not_cached(server, cluster):
    cluster.intercept("^/apis$", refuse())
    for path, reason in [("apiresources", "cannot get api-resources"), ("kind/storageclasses", "cannot list resources"),
                         ("kind/storageclasses/a", "cannot connect to kubernetes"), ("kind/pods?table=1", "cannot list resource")]:
        assert server.get(f"/api/{path}").error(500, reason) == "forbidden for the test"
    cluster.clear_interceptions()
    assert server.get("/api/kind/storageclasses").ok()["items"] == []


def test_definitions(server, cluster):
    assert server.get("/api/customresourcedefinitions").ok() == []
    cluster.define("example.com", "v1", "widgets", "Widget")
    assert server.get("/api/customresourcedefinitions").ok() == [
        {"name": "widgets", "group": "example.com", "scope": "Namespaced", "version": "v1", "kind": "Widget"}]
    cluster.intercept("/v1beta1/customresourcedefinitions", refuse())
    assert server.get("/api/customresourcedefinitions").error(500, "cannot get crds") == (
        "failed to list CRDs: forbidden for the test")


def test_custom_resources(server, cluster):
    cluster.define("example.com", "v1", "widgets", "Widget")
    cluster.add(obj("Widget", "a"))
    widget = server.get(f"{WIDGETS}/a", namespace="default").ok()
    assert server.get(WIDGETS, table="1").ok()["items"] == [widget]
    assert list(server.get(WIDGETS, table=True).ok()) == ["metadata", "columnDefinitions", "rows"]

    assert server.put(f"{WIDGETS}/ignored", {**widget, "size": 0.1}, namespace="default").ok()["size"] == 0.1
    assert server.put(f"{WIDGETS}/a", "junk").error(500, "cannot update custom resource").startswith("failed to update CRDs: ")
    answer = server.delete(f"{WIDGETS}/a", namespace="default")
    assert (answer.status, answer.text, cluster.list("widgets")) == (200, "", [])

    assert server.get(f"{WIDGETS}/a", namespace="default").error(500, "cannot get custom resource") == (
        'failed to get CRDs: widgets.example.com "a" not found')
    server.get("/api/customresources/a/b/packagemanifests", table=True).error(404, "list resources")
    server.get("/api/customresources/a/b/packagemanifests").error(500, "cannot get custom resource")
    assert [r.path for r in cluster.requests[-2:]] == [
        "/apis/a/b/packagemanifests", "/apis/packages.operators.coreos.com/v1/packagemanifests"]
