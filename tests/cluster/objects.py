"""Small objects to put into the cluster."""


def obj(kind, name, namespace=None, labels=None, **members):
    """Any object; `members` are its top-level ones, such as spec and status."""
    metadata = {"name": name, **members.pop("metadata", {})}
    if namespace:
        metadata["namespace"] = namespace
    if labels:
        metadata["labels"] = labels
    return {"kind": kind, "metadata": metadata, **members}


def pod(name, namespace=None, labels=None, containers=("main",), node="node-1", phase="Running", ready=True):
    """A container is a name, or the whole container."""
    containers = [{"name": c, "image": "nginx"} if isinstance(c, str) else c for c in containers]
    status = {"phase": phase, "conditions": [{"type": "Ready", "status": str(ready)}]}
    return obj("Pod", name, namespace, labels, spec={"nodeName": node, "containers": containers}, status=status)


def workload(kind, name, namespace=None, labels=None, **spec):
    """A deployment or the like that selects the pods with `labels`, by default app=<name>."""
    labels = labels or {"app": name}
    template = {"metadata": {"labels": labels}, "spec": {"containers": [{"name": "main", "image": "nginx"}]}}
    spec = {"replicas": 1, "selector": {"matchLabels": labels}, "template": template, **spec}
    return obj(kind, name, namespace, spec=spec)
