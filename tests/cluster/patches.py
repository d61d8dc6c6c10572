"""JSON patches and merge patches."""

import copy

from .wire import Refusal


def _merge(target, patch):
    if not isinstance(patch, dict):
        return patch
    merged = dict(target) if isinstance(target, dict) else {}
    for key, value in patch.items():
        if value is None:
            merged.pop(key, None)
        elif not key.startswith("$"):
            merged[key] = _merge(merged.get(key), value)
    return merged


def _apply(obj, operation):
    *path, last = [step.replace("~1", "/").replace("~0", "~") for step in operation["path"].split("/")[1:]]
    for step in path:
        obj = obj[int(step) if isinstance(obj, list) else step]
    if isinstance(obj, list):
        last = len(obj) if last == "-" else int(last)
    if operation["op"] in ("replace", "remove"):
        del obj[last]
    if operation["op"] != "remove":
        obj.insert(last, operation["value"]) if isinstance(obj, list) else obj.update({last: operation["value"]})


def patched(obj, content_type, patch):
    """A strategic merge patch is taken as a plain one: lists are replaced whole."""
    if "json-patch" not in content_type:
        return _merge(obj, patch)
    obj = copy.deepcopy(obj)
    try:
        for operation in patch:
            _apply(obj, operation)
    except (LookupError, TypeError) as error:
        raise Refusal(422, "Invalid", f"the patch does not apply: missing {error}") from error
    return obj
