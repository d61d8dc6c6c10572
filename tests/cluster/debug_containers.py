"""The "ephemeralcontainers" subresource of pods, whose object is an EphemeralContainers list."""

import copy

from .api import subresource
from .wire import Refusal

_KEPT = ("name", "namespace", "uid", "resourceVersion", "creationTimestamp")


def _list_of(pod):
    return {"kind": "EphemeralContainers", "apiVersion": "v1",
            "metadata": {key: pod["metadata"][key] for key in _KEPT if key in pod["metadata"]},
            "ephemeralContainers": pod["spec"].get("ephemeralContainers", [])}


def _invalid(name, field, message):
    raise Refusal(422, "Invalid", f'Pod "{name}" is invalid: spec.ephemeralContainers{field}: {message}')


def _checked(call, pod, sent):
    if (sent.get("kind"), sent.get("apiVersion")) != ("EphemeralContainers", "v1"):
        raise Refusal(400, "BadRequest", "the body is no EphemeralContainers of v1")
    containers = sent.get("ephemeralContainers") or []
    names = [c["name"] for key in ("containers", "initContainers") for c in pod["spec"].get(key, [])]
    for at, container in enumerate(containers):
        if not container.get("name"):
            _invalid(call.name, f"[{at}].name", "Required value")
        if not container.get("image"):
            _invalid(call.name, f"[{at}].image", "Required value")
        if container["name"] in names:
            _invalid(call.name, f"[{at}].name", f'Duplicate value: "{container["name"]}"')
        names.append(container["name"])
    before = pod["spec"].get("ephemeralContainers", [])
    if [c["name"] for c in containers[:len(before)]] != [c["name"] for c in before]:
        _invalid(call.name, "", "Forbidden: existing ephemeral containers may not be removed")
    defaults = {"resources": {}, "terminationMessagePath": "/dev/termination-log"}
    return [{**defaults, **container} for container in containers]


@subresource("ephemeralcontainers", "pods")
async def _ephemeral_containers(call):
    pod = call.stored()
    if call.request.method == "PUT":
        sent = call.body()
        pod = copy.deepcopy(pod)
        pod["spec"]["ephemeralContainers"] = _checked(call, pod, sent)
        pod["metadata"]["resourceVersion"] = sent["metadata"].get("resourceVersion")
        pod = call.store.update(call.kind, call.namespace, pod)
    elif call.request.method != "GET":
        raise Refusal(405, "MethodNotAllowed", "the server does not allow this method on the requested resource")
    await call.request.answer(200, _list_of(pod))
