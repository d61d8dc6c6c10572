"""The operator catalogue, subscriptions, and installing and uninstalling operators."""

import pytest

from cluster import Cluster, hang_up, refuse, respond
from cluster.objects import obj

CANNOT_INSTALL = "cannot install operator"
CANNOT_DELETE = "cannot delete operator"


def channel(name, all_namespaces=None, owned=()):
    modes = [{"type": "OwnNamespace", "supported": True}]
    if all_namespaces is not None:
        modes.append({"type": "AllNamespaces", "supported": all_namespaces})
    definitions = [{"kind": kind, "name": f"{kind.lower()}s.example.com", "version": v} for kind, v in owned]
    return {"name": name, "currentCSVDesc": {"installModes": modes, "customresourcedefinitions": {"owned": definitions}}}


def package(name, *channels):
    return obj("PackageManifest", name, status={"defaultChannel": "stable", "channels": channels})


def subscription(name, namespace, of, follows="stable", approval=""):
    spec = {"channel": follows, "name": of, "source": "operatorhubio-catalog", "sourceNamespace": "olm",
            "installPlanApproval": approval}
    return {"apiVersion": "operators.coreos.com/v1alpha1", **obj("Subscription", name, namespace, spec=spec)}


def names(cluster, plural):
    return [item["metadata"]["name"] for item in cluster.list(plural)]


def deleted(cluster):
    """The plural and the name of each delete."""
    return ["/".join(request.path.split("/")[-2:]) for request in cluster.sent("DELETE")]


@pytest.fixture
def packages(cluster):
    """The operator "wide" can watch every namespace; "narrow" and "mute" need one of their own."""
    cluster.define("operators.coreos.com", "v1alpha1", "subscriptions", "Subscription")
    cluster.define("operators.coreos.com", "v1", "operatorgroups", "OperatorGroup")
    cluster.define("packages.operators.coreos.com", "v1", "packagemanifests", "PackageManifest")
    for kind in "Widget", "Gadget", "Gizmo":
        cluster.define("example.com", "v1", f"{kind.lower()}s", kind)
    owned = [("Widget", "v1"), ("Widget", "v2"), ("Gadget", "v1")]
    cluster.add(package("wide", channel("old"), channel("beta", True), channel("stable", False, owned)),
                package("narrow", channel("beta", False, [("Gizmo", "v1")]), channel("stable", True, owned)),
                package("mute", channel("stable")))


@pytest.fixture
def catalogue():
    with Cluster(tls=False) as running:
        yield running


def test_the_catalogue_is_passed_on(start, catalogue):
    server = start({"operators.catalogURL": catalogue.url + "/"})
    listing = {"operators": [{"name": "etcd", "rating": 4.5, "tags": None}]}
    catalogue.intercept("^/api/operators$", respond(listing))
    catalogue.intercept("^/api/operator$", respond({"operator": {}}))
    assert server.get("/api/operators", context=None).ok() == listing
    assert server.get("/api/operators/a%20b&c", context=None).ok() == {"operator": {}}
    assert catalogue.requests[-1].query == {"packageName": "a b&c"}
    server.logged("get operator", name="a b&c")


def test_catalogue_failures(start, catalogue):
    def messages(server):
        return (server.get("/api/operators").error(500, "cannot list operators"),
                server.get("/api/operators/etcd").error(500, "cannot a operators name: etcd"))

    assert all("operators.catalogURL" in message for message in messages(start()))
    server = start({"operators.catalogURL": catalogue.url})
    beyond_the_limit = respond({"operators": ["x" * (16 << 20)]})
    for fault in respond({"error": "gone"}, 404), respond("<html>"), respond(b""), hang_up, beyond_the_limit:
        catalogue.intercept("", fault)
        assert all(messages(server))


def test_subscriptions_are_listed_as_records(server, cluster, packages):
    assert server.get("/api/subscriptions").ok() == []
    odd = subscription("b", "two", "narrow")
    cluster.add({**subscription("a", "one", "wide", approval="Manual"), "status": {"state": "AtLatestKnown"}},
                {**odd, "spec": {"channel": 7, "name": "narrow", "source": "operatorhubio-catalog", "sourceNamespace": "olm"}})
    assert server.get("/api/subscriptions").ok() == [
        subscription("a", "one", "wide", approval="Manual"), subscription("b", "two", "narrow", follows="")]
    cluster.intercept("/subscriptions$", refuse(message="no"))
    assert server.get("/api/subscriptions").error(500, "cannot list subscriptions") == "no"


@pytest.mark.parametrize("name, options, namespace, full, namespace_stays", [
    ("wide", None, "operators", False, False),
    ("narrow", None, "my-narrow", True, False),
    ("mute", None, "my-mute", True, False),
    ("wide", {"mode": True, "namespace": "shop"}, "operators", False, False),
    ("wide", {"namespace": "wide", "channel": "beta"}, "wide", False, False),
    ("narrow", {"mode": True, "channel": "beta", "approval": "Manual"}, "narrow", True, False),
    ("narrow", {"namespace": "shop"}, "shop", True, True),
])
def test_install_and_uninstall(server, cluster, packages, name, options, namespace, full, namespace_stays):
    if options:
        install, uninstall = f"/api/operatorsOptions/{name}", f"/api/operatorsOptions/namespace/{namespace}/{name}"
        made = [subscription(name, namespace, name, options.get("channel", ""), options.get("approval", ""))]
    else:
        install = uninstall = f"/api/operators/{name}"
        made = [subscription(f"my-{name}", namespace, name)]
    removed = [f"subscriptions/{made[0]['metadata']['name']}"]
    if full:
        group = obj("OperatorGroup", "operatorgroup", namespace, spec={"targetNamespaces": [namespace]})
        made = [{"apiVersion": "v1", **obj("Namespace", namespace)}, *made, {"apiVersion": "operators.coreos.com/v1", **group}]
        removed += ["operatorgroups/operatorgroup"] + ([] if namespace_stays else [f"namespaces/{namespace}"])

    assert server.post(install, options).ok() == "ok"
    assert [request.json for request in cluster.sent("POST")] == made
    status = server.get(f"/api/operators/{name}/status", namespace=namespace).ok()
    assert status == {"name": f"my-{name}", "status": not options}

    again = server.post(install, options)
    if full:
        assert again.ok() == "ok"
    else:
        assert "already exists" in again.error(500, CANNOT_INSTALL)

    assert server.delete(uninstall, uninstallCRDs="True").ok() == "ok"
    assert "not found" in server.delete(uninstall, uninstallCRDs=True).error(500, CANNOT_DELETE)
    assert deleted(cluster) == removed


def test_nothing_changes_without_a_readable_package(server, cluster, packages):
    cluster.add(obj("PackageManifest", "odd", status={"channels": 7}), subscription("my-odd", "my-odd", "odd"))
    for name in "unknown", "odd":
        server.post(f"/api/operators/{name}").error(500, CANNOT_INSTALL)
        server.delete(f"/api/operators/{name}").error(500, CANNOT_DELETE)
    server.post("/api/operatorsOptions/wide").error(400, "model validation error")
    assert cluster.sent("POST") == cluster.sent("DELETE") == []


def test_a_full_install_runs_every_step_and_tells_the_first_failure(server, cluster, packages):
    for name in "wide", "narrow":
        server.post(f"/api/operatorsOptions/{name}", {}).error(500, CANNOT_INSTALL)
    cluster.add(obj("Namespace", "my-narrow"))
    cluster.intercept("/subscriptions$", refuse(message="first"))
    cluster.intercept("/operatorgroups$", refuse(message="second"), times=1)
    for groups in [], ["operatorgroup"]:
        assert server.post("/api/operators/narrow").error(500, CANNOT_INSTALL) == "first"
        assert names(cluster, "operatorgroups") == groups


@pytest.mark.parametrize("path", ["/subscriptions/my-narrow$", "/operatorgroups/", "/namespaces/my-narrow$"])
def test_an_uninstall_runs_every_step_and_tells_the_first_failure(server, cluster, packages, path):
    cluster.add(subscription("my-narrow", "my-narrow", "narrow"))
    cluster.intercept(path, refuse(message="first"), "DELETE")
    cluster.intercept("/widgets.example.com$", refuse(message="second"))
    assert server.delete("/api/operators/narrow", uninstallCRDs=True).error(500, CANNOT_DELETE) == "first"
    assert len(deleted(cluster)) == 5


def test_an_uninstall_deletes_the_definitions_of_the_subscribed_channel(server, cluster, packages):
    def uninstall(follows):
        cluster.add(subscription("narrow", "narrow", "narrow", follows))
        answer = server.delete("/api/operatorsOptions/namespace/narrow/narrow", uninstallCRDs=True)
        return answer, [name for name in names(cluster, "customresourcedefinitions") if name.endswith("example.com")]

    answer, left = uninstall("unknown")
    assert (answer.ok(), len(left)) == ("ok", 3)
    answer, left = uninstall("stable")
    assert (answer.ok(), left) == ("ok", ["gizmos.example.com"])
    entry = server.logged("[{Widget widgets.example.com v1} {Widget widgets.example.com v2} {Gadget gadgets.example.com v1}]")
    assert "source" in entry
    server.logged("delete operator", namespace="narrow", name="narrow", uninstallCRDs="true")

    cluster.define("example.com", "v1", "gadgets", "Gadget")
    answer, left = uninstall("stable")
    assert answer.error(500, CANNOT_DELETE).endswith('"widgets.example.com" not found')
    assert left == ["gizmos.example.com"]


@pytest.mark.parametrize("query, deletes", [
    ("uninstallCRDs=1", False), ("uninstallCRDs=TRUE", False), ("uninstallCRDs=", False),
    ("uninstallCRDs=false&uninstallCRDs=true", False), ("uninstallCRDs=true&uninstallCRDs=false", True),
])
def test_only_a_first_exact_true_deletes_the_definitions(server, cluster, packages, query, deletes):
    cluster.add(subscription("narrow", "narrow", "narrow"))
    assert server.delete(f"/api/operatorsOptions/namespace/narrow/narrow?{query}").ok() == "ok"
    assert any("/customresourcedefinitions/" in request.path for request in cluster.sent("DELETE")) == deletes
    server.logged("delete operator", uninstallCRDs=str(deletes).lower())
