"""The "scale" subresource of the kinds that have replicas."""

import copy

from .api import subresource
from .wire import Refusal


def _scale_of(obj):
    kept = ("name", "namespace", "uid", "resourceVersion", "creationTimestamp")
    replicas = obj["spec"].get("replicas", 1)
    selector = obj["spec"].get("selector", {})
    labels = selector.get("matchLabels", selector)
    return {
        "kind": "Scale",
        "apiVersion": "autoscaling/v1",
        "metadata": {key: obj["metadata"][key] for key in kept},
        "spec": {"replicas": replicas} if replicas else {},
        "status": {"replicas": obj.get("status", {}).get("replicas", 0),
                   "selector": ",".join(f"{key}={value}" for key, value in sorted(labels.items()))},
    }


@subresource("scale", "deployments", "replicasets", "replicationcontrollers", "statefulsets")
async def _scale(call):
    obj = call.stored()
    if call.request.method == "PUT":
        scale = call.body()
        replicas = scale.get("spec", {}).get("replicas", 0)
        if (scale.get("kind"), scale.get("apiVersion")) != ("Scale", "autoscaling/v1"):
            raise Refusal(400, "BadRequest", "the body is no Scale of autoscaling/v1")
        if replicas < 0:
            raise Refusal(422, "Invalid", "spec.replicas: must be greater than or equal to 0")
        obj = copy.deepcopy(obj)
        obj["spec"]["replicas"] = replicas
        obj["metadata"]["resourceVersion"] = scale["metadata"].get("resourceVersion")
        obj = call.store.update(call.kind, call.namespace, obj)
    await call.request.answer(200, _scale_of(obj))
