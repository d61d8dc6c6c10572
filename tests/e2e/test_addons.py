"""Installing, probing and removing the cluster add-ons, and the manifests that they are made of."""

import json
import re

import pytest
import yaml

from cluster import api, refuse, respond
from cluster.objects import obj
from harness.server import ROOT

ADDONS = ["metrics-server", "operators", "metrics-scraper"]


def manifests(folder, *numbers):
    """Those of the folder with these numbers, or all."""
    found = [json.loads(path.read_text()) for path in sorted((ROOT / "manifests" / folder).glob("*.json"))]
    return [found[number - 1] for number in numbers] or found


def namespace(name):
    return {"apiVersion": "v1", "kind": "Namespace", "metadata": {"name": name}}


SERVER = manifests("metrics-server")
SCRAPER = manifests("metrics-scraper", 1, 3, 4, 5, 6, 2)
DEFINITIONS = manifests("operators/crds")
MANAGER = manifests("operators/olm")[2:]
NAMESPACES = [namespace("olm"), namespace("operators")]
PACKAGES_API = {"apiVersion": "apiregistration.k8s.io/v1", **obj("APIService", "v1.packages.operators.coreos.com")}

# What an install creates, what it answers, and what a removal deletes.
STEPS = {
    "metrics-server": (SERVER, SERVER, SERVER),
    "metrics-scraper": (SCRAPER, SCRAPER, manifests("metrics-scraper", 5, 4, 2, 3, 6)),
    "operators": (DEFINITIONS + NAMESPACES + MANAGER, DEFINITIONS, MANAGER + [PACKAGES_API] + DEFINITIONS + NAMESPACES),
}


def collection(manifest):
    """Where an API server wants the manifest, by what it says of itself."""
    version, scope = manifest["apiVersion"], manifest["metadata"].get("namespace")
    root = f"/apis/{version}" if "/" in version else f"/api/{version}"
    return f"{root}{f'/namespaces/{scope}' if scope else ''}/{manifest['kind'].lower()}s"


def present(server):
    listed = server.get("/api/addons").ok()
    assert [addon["name"] for addon in listed] == ADDONS
    return [addon["name"] for addon in listed if addon["status"]]


@pytest.mark.parametrize("name", ADDONS)
def test_life_of_an_addon(server, cluster, name):
    created, answered, deleted = STEPS[name]
    path = f"/api/addons/{name}"
    probed = "operators/crds" if name == "operators" else name
    assert server.get(path).ok() == {"name": probed, "status": False}
    assert len(cluster.requests) == 1

    preview = server.post(path, preview=True)
    assert preview.text.strip() == json.dumps(answered, sort_keys=True, separators=(",", ":"))
    assert cluster.sent("POST") == []

    documents = server.post(path).ok()
    assert [(r.target, r.json) for r in cluster.sent("POST")] == [(collection(m), m) for m in created]
    assert [(d["kind"], "uid" in d["metadata"]) for d in documents] == [
        (m["kind"], m["kind"] not in ("APIService", "CustomResourceDefinition")) for m in answered]
    assert (server.get(path).ok(), present(server)) == ({"name": probed, "status": True}, [name])
    server.logged(f"addon {name} created", context="test", preview="false")

    first = next(m for m in created if m["kind"] != "Namespace")["metadata"]["name"]
    assert server.post(path).error(500, f"cannot create addon {name}").endswith(f'"{first}" already exists')

    answer = server.delete(path)
    assert (answer.status, answer.text, present(server)) == (200, "", [])
    assert [r.path for r in cluster.sent("DELETE")] == [f"{collection(m)}/{m['metadata']['name']}" for m in deleted]
    message = server.delete(path).error(500, f"cannot delete addon {name}")
    assert message.endswith(f'"{deleted[0]["metadata"]["name"]}" not found')


def test_every_step_runs_and_the_first_failure_is_told(server, cluster):
    cluster.intercept("/rolebindings", refuse(message="first"))
    cluster.intercept("/deployments", respond([]))
    assert server.post("/api/addons/metrics-server").error(500, "cannot create addon metrics-server") == "first"
    assert (len(cluster.sent("POST")), present(server)) == (9, ["metrics-server"])
    assert server.delete("/api/addons/metrics-server").error(500, "cannot delete addon metrics-server") == "first"
    assert (len(cluster.sent("DELETE")), cluster.list("clusterrolebindings")) == (9, [])


def test_the_scrapers_namespace_is_created_unless_it_can_be_read(server, cluster):
    cluster.add(namespace("veltrane-ui"))
    assert server.post("/api/addons/metrics-scraper", preview=True).ok() == SCRAPER[1:]
    cluster.intercept("/namespaces/veltrane-ui$", refuse())
    assert "already exists" in server.post("/api/addons/metrics-scraper").error(500, "cannot create addon metrics-scraper")
    assert present(server) == ["metrics-scraper"]


def test_probes_never_fail(server, cluster):
    server.post("/api/addons/operators").ok()
    cluster.delete("catalogsources", "operatorhubio-catalog", "olm")
    assert present(server) == []
    cluster.stop()
    assert present(server) == []


def test_updating_metrics_server_changes_nothing(server, cluster):
    answer = server.put("/api/addons/metrics-server")
    assert (answer.status, answer.text, cluster.requests) == (200, "", [])
    server.put("/api/addons/metrics-server", context="none").error(500, "cannot connect to kubernetes")


def test_new_definitions_are_waited_for(server, cluster):
    cluster.intercept("/operatorgroups$", refuse(404, reason="NotFound"), times=3)
    server.post("/api/addons/operators").ok()
    assert present(server) == ["operators"]


def test_the_wait_for_a_definition_ends(server, cluster, monkeypatch):
    monkeypatch.setattr(api, "DEFINITION_DELAY", 3600)
    assert "could not find" in server.post("/api/addons/operators").error(500, "cannot create addon operators")
    assert cluster.requests[-1].json["kind"] == "CatalogSource"


def test_a_refused_definition_is_not_waited_for(server, cluster):
    cluster.intercept("/customresourcedefinitions$", refuse(message="no"))
    assert server.post("/api/addons/operators").error(500, "cannot create addon operators") == "no"
    assert cluster.sent("GET") == []


def test_namespaces_stay_where_the_lifecycle_manager_never_was(server, cluster):
    cluster.add(*NAMESPACES, PACKAGES_API)
    server.delete("/api/addons/operators").error(500, "cannot delete addon operators")
    assert len(cluster.list("namespaces")) == 2

    cluster.add(DEFINITIONS[-1])
    server.delete("/api/addons/operators").error(500, "cannot delete addon operators")
    assert cluster.list("namespaces") == []


def test_a_refused_namespace_delete_fails_the_removal(server, cluster):
    server.post("/api/addons/operators").ok()
    cluster.delete("namespaces", "olm")
    cluster.intercept("/namespaces/operators$", refuse(message="protected"))
    assert server.delete("/api/addons/operators").error(500, "cannot delete addon operators") == "protected"


# The test cluster takes any object. These are the rules by which a real one would refuse or lose some.


def check_schema(schema, value):
    """The schema is structural and prunes nothing, and the value fits it."""
    expected = {"object": dict, "array": list, "string": str, "boolean": bool}[schema["type"]]
    assert value is None or isinstance(value, expected), value
    if expected is dict:
        assert schema["x-kubernetes-preserve-unknown-fields"] is True
        for key, member in schema.get("properties", {}).items():
            check_schema(member, (value or {}).get(key))
    if expected is list:
        for item in value or [None]:
            check_schema(schema["items"], item)


TYPES = {"object", "array", "string", "integer", "number", "boolean"}
# What a structural schema may say of a value; anything else, such as a reference, is refused.
KEYWORDS = {"type", "description", "properties", "items", "nullable", "required", "enum", "format",
            "x-kubernetes-preserve-unknown-fields", "x-kubernetes-int-or-string"}


def check_structural(schema, path="schema"):
    """Every value has a type, every list says what it holds, and no keyword is one that is refused."""
    assert set(schema) <= KEYWORDS, (path, set(schema) - KEYWORDS)
    assert schema["type"] in TYPES, path
    assert ("items" in schema) == (schema["type"] == "array"), path
    assert "properties" not in schema or schema["type"] == "object", path
    for key, member in schema.get("properties", {}).items():
        check_structural(member, f"{path}.{key}")
    if "items" in schema:
        check_structural(schema["items"], f"{path}[]")


@pytest.mark.parametrize("definition", DEFINITIONS, ids=lambda d: d["spec"]["names"]["plural"])
def test_definitions_keep_what_is_stored(definition):
    spec = definition["spec"]
    names = spec["names"]
    assert definition["metadata"]["name"] == f"{names['plural']}.{spec['group']}"
    assert names["plural"] == names["plural"].lower() and names["kind"] + "List" == names["listKind"]
    assert sum(version["storage"] for version in spec["versions"]) == 1
    for version in spec["versions"]:
        root = version["schema"]["openAPIV3Schema"]
        check_structural(root)
        assert root["type"] == "object" and root["properties"]["metadata"] == {"type": "object"}
        for column in version.get("additionalPrinterColumns", []):
            assert column["type"] in {"integer", "number", "string", "boolean", "date"}
            assert column["jsonPath"].startswith(".")
    for version in spec["versions"]:
        members = version["schema"]["openAPIV3Schema"]["properties"]
        for manifest in [m for m in MANAGER if m["kind"] == spec["names"]["kind"]] or [{}]:
            check_schema(members["spec"], manifest.get("spec"))
        check_schema(members["status"], None)


def test_deployments_are_consistent():
    everything = SERVER + SCRAPER + MANAGER
    accounts = [m["metadata"]["name"] for m in everything if m["kind"] == "ServiceAccount"]
    deployments = [m for m in everything if m["kind"] == "Deployment"]
    for deployment in deployments + manifests("operators/olm", 12)[0]["spec"]["install"]["spec"]["deployments"]:
        template = deployment["spec"]["template"]
        assert deployment["spec"]["selector"]["matchLabels"] == template["metadata"]["labels"]
        assert template["spec"]["serviceAccountName"] in accounts
        mounts = [mount["name"] for c in template["spec"]["containers"] for mount in c.get("volumeMounts", [])]
        assert mounts == [volume["name"] for volume in template["spec"].get("volumes", [])]


def containers(manifest):
    spec = manifest.get("spec", {})
    deployments = [spec] if manifest["kind"] == "Deployment" else [
        d["spec"] for d in spec.get("install", {}).get("spec", {}).get("deployments", [])]
    return [c for d in deployments for c in d["template"]["spec"]["containers"]]


def images(manifest):
    """The container images that a manifest names, also as arguments and in a catalog source."""
    found = [manifest["spec"]["image"]] if manifest["kind"] == "CatalogSource" else []
    for container in containers(manifest):
        arguments = container.get("args", [])
        found += [container["image"], *(a.split("=", 1)[1] for a in arguments if a.startswith("-configmapServerImage="))]
        found += [arguments[i + 1] for i, a in enumerate(arguments) if a == "-util-image"]
    return found


def test_the_addons_name_their_images_their_label_and_their_catalogue():
    olm = "quay.io/operator-framework/olm@sha256:2c389d2e380c842cbf542820ad4493249164302ddf0e699b0a37105d234e67ee"
    by_folder = {
        "metrics-scraper": ["kubernetesui/metrics-scraper:v1.0.4"],
        "metrics-server": ["registry.k8s.io/metrics-server-amd64:v0.3.6"],
        "operators/olm": [olm, olm, "quay.io/operator-framework/configmap-operator-registry:latest", olm, olm,
                          "quay.io/operator-framework/upstream-community-operators:latest"],
    }
    for folder, expected in by_folder.items():
        assert [image for m in manifests(folder) for image in images(m)] == expected
    assert all(m["metadata"]["labels"]["veltrane.io/addon"] == "metrics-server" for m in SERVER)
    assert manifests("operators/olm", 12)[0]["metadata"]["labels"] == {"olm.version": "0.15.1"}
    shipped = yaml.safe_load((ROOT / "config" / "config.yaml").read_text())
    assert shipped["operators"]["catalogURL"] == "https://operatorhub.io"


SUBDOMAIN = re.compile(r"[a-z0-9]([-a-z0-9]*[a-z0-9])?(\.[a-z0-9]([-a-z0-9]*[a-z0-9])?)*")
LABEL = re.compile(r"[a-z0-9]([-a-z0-9]*[a-z0-9])?")
LABEL_NAME = re.compile(r"([A-Za-z0-9][-A-Za-z0-9_.]*)?[A-Za-z0-9]")
# Roles and their bindings may bear any name that fits in a path, such as "system:metrics-server".
FREELY_NAMED = {"ClusterRole", "ClusterRoleBinding", "Role", "RoleBinding"}


@pytest.mark.parametrize("folder", ["metrics-scraper", "metrics-server", "operators/olm"])
def test_objects_bear_names_that_an_api_server_accepts(folder):
    for manifest in manifests(folder):
        metadata = manifest["metadata"]
        name = metadata["name"]
        if manifest["kind"] in FREELY_NAMED:
            assert name and "/" not in name and "%" not in name and name not in (".", ".."), name
        else:
            assert SUBDOMAIN.fullmatch(name) and len(name) <= 253, name
        assert LABEL.fullmatch(metadata.get("namespace", "ns")), name
        for key, value in metadata.get("labels", {}).items():
            prefix, _, label = key.rpartition("/")
            assert (not prefix or SUBDOMAIN.fullmatch(prefix)) and LABEL_NAME.fullmatch(label), key
            assert len(label) <= 63 and len(value) <= 63 and (not value or LABEL_NAME.fullmatch(value)), value
        for container in containers(manifest):
            assert LABEL.fullmatch(container["name"]), container["name"]
            for port in container.get("ports", []):
                assert len(port.get("name", "")) <= 15 and 0 < port["containerPort"] < 65536, port
