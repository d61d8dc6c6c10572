"""Debug containers added to running pods."""

import re

from cluster import refuse
from cluster.objects import pod

PATH = "/api/namespaces/default/pods/web/ephemeralcontainers"
DEBUGGER = {"image": "busybox", "imagePullPolicy": "IfNotPresent", "terminationMessagePolicy": "File",
            "stdin": True, "tty": True}


def test_preview_and_create(server, cluster):
    cluster.add(pod("web"))

    preview = server.post(PATH, image="busybox", preview=True).ok()
    assert list(preview) == ["metadata", "ephemeralContainers"]
    [planned] = preview["ephemeralContainers"]
    assert re.fullmatch(r"debugger-[a-z0-9]{5}", planned.pop("name"))
    assert planned == DEBUGGER
    assert not cluster.sent("PUT") and "ephemeralContainers" not in cluster.get("pods", "web")["spec"]
    server.logged("ephemeral container created", context="test", namespace="default", name="web", preview="true")

    read = cluster.get("pods", "web")["metadata"]["resourceVersion"]
    first = server.post(PATH, image="busybox").ok()
    sent = cluster.sent("PUT", "/ephemeralcontainers$")[-1].json
    # The version that was read goes back, so that a pod changed in between refuses the write.
    assert (sent["kind"], sent["apiVersion"], sent["metadata"]["resourceVersion"]) == ("EphemeralContainers", "v1", read)
    assert list(first) == ["metadata", "ephemeralContainers"]
    assert first["metadata"]["resourceVersion"] != read
    second = server.post(PATH, image="alpine").ok()
    names = [c["name"] for c in second["ephemeralContainers"]]
    assert len(set(names)) == 2 and names[0] == first["ephemeralContainers"][0]["name"]
    assert [c["image"] for c in cluster.get("pods", "web")["spec"]["ephemeralContainers"]] == ["busybox", "alpine"]


def test_refusals(server, cluster):
    cluster.add(pod("web"))
    cluster.intercept("/ephemeralcontainers$", refuse(409, "the object has been modified", "Conflict"), method="PUT")
    for query, status, reason, message in [
        ({"context": None}, 400, "model validation error", None),
        ({"preview": "perhaps"}, 400, "model validation error", None),
        ({"context": "elsewhere"}, 500, "cannot connect to kubernetes", None),
        ({"image": "busybox", "path": "missing"}, 500, "cannot create ephemeral container", 'pods "missing" not found'),
        ({"image": "busybox", "preview": True, "path": "missing"}, 500, "cannot create ephemeral container", None),
        ({"image": "busybox"}, 500, "cannot create ephemeral container", "the object has been modified"),
    ]:
        path = PATH.replace("web", query.pop("path", "web"))
        answered = server.post(path, **query).error(status, reason)
        assert message is None or answered == message
    cluster.clear_interceptions()
    message = server.post(PATH).error(500, "cannot create ephemeral container")
    assert message == 'Pod "web" is invalid: spec.ephemeralContainers[0].image: Required value'
    assert "ephemeralContainers" not in cluster.get("pods", "web")["spec"]
