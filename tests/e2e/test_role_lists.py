"""The lists from which the forms of roles and bindings are filled."""

from cluster import refuse, respond
from cluster.objects import obj

GROUPS = "/api/discovery/groups"
RESOURCES = "/api/discovery/resources"


def test_role_names(server, cluster):
    cluster.add(obj("Role", "reader", "shop"), obj("Role", "writer", "shop"), obj("ClusterRole", "view"))
    assert server.get("/api/namespaces/shop/roles").ok() == [{"name": "reader"}, {"name": "writer"}]
    assert server.get("/api/namespaces/empty/roles", namespace="shop").ok() == []
    assert server.get("/api/clusterroles", namespace="shop").ok() == [{"name": "view"}]
    server.logged("roles listed", level="debug", namespace="shop")

    cluster.intercept("roles$", refuse())
    assert server.get("/api/namespaces/shop/roles").error(500, "cannot list roles") == "forbidden for the test"
    server.get("/api/clusterroles").error(500, "cannot list clusterroles")


def test_groups(server, cluster):
    core, *named = server.get(GROUPS).ok()["groups"]
    assert core == {"name": "", "groupVersion": "v1"}
    assert named[:2] == [{"name": name, "groupVersion": f"{name}/v1"} for name in ("apiregistration.k8s.io", "apps")]

    cluster.intercept("^/api$", refuse(404))
    assert server.get(GROUPS).ok() == {"groups": named}
    cluster.intercept("^/apis$", refuse(403))
    assert server.get(GROUPS).ok() == {"groups": None}
    for failure in (refuse(500), respond({"groups": 5})):
        cluster.intercept("^/apis$", failure)
        server.get(GROUPS).error(500, "cannot get server groups")


def test_resources(server, cluster):
    core = server.get(RESOURCES).ok()
    assert {"name": "pods/log", "verbs": ["get"]} in core
    assert server.get(RESOURCES + "?bad=%zz", context="", groupVersion="").ok() == core
    assert [resource["name"] for resource in server.get(RESOURCES, groupVersion="apps/v1").ok()[:3]] == [
        "daemonsets", "deployments", "deployments/scale"]
    assert "context" in server.get(RESOURCES, context=None).error(400, "model validation error")

    cluster.intercept("/v1$", refuse())
    assert server.get(RESOURCES, groupVersion="v1").ok() == []
    cluster.intercept("/odd/v1$", respond({"resources": 5}))
    for group_version in ("apps/v1", "odd/v1", "apps/v9", "v2"):
        server.get(RESOURCES, groupVersion=group_version).error(500, "cannot get server resources")


def test_a_group_version_leads_nowhere_else(server, cluster):
    for group_version in ("apps/v1/deployments", "../api", "apps/.."):
        server.get(RESOURCES, groupVersion=group_version).error(500, "cannot get server resources")
    assert cluster.requests == []
