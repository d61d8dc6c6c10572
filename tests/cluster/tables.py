"""Objects as the Tables of meta.k8s.io."""

_NAME = ("Name", lambda obj: obj["metadata"]["name"])
_AGE = ("Age", lambda obj: "1m")
_COLUMNS = {
    "pods": [
        _NAME,
        ("Status", lambda pod: pod.get("status", {}).get("phase", "Pending")),
        _AGE,
        ("Node", lambda pod: pod.get("spec", {}).get("nodeName", "<none>")),
    ],
}


def _row_object(obj, include):
    if include == "Object":
        return obj
    if include == "None":
        return None
    return {"kind": "PartialObjectMetadata", "apiVersion": "meta.k8s.io/v1", "metadata": obj["metadata"]}


def table(kind, objects, version, include, with_columns=True):
    columns = _COLUMNS.get(kind.plural, [_NAME, _AGE])
    definitions = [{"name": name, "type": "string", "format": "name" if name == "Name" else "",
                    "description": f"{name} of the object.", "priority": 0} for name, _ in columns]
    return {
        "kind": "Table",
        "apiVersion": "meta.k8s.io/v1",
        "metadata": {"resourceVersion": str(version)},
        "columnDefinitions": definitions if with_columns else None,
        "rows": [{"cells": [cell(obj) for _, cell in columns], "object": _row_object(obj, include)}
                 for obj in objects],
    }
