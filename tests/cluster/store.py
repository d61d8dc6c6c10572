"""Objects with their versions and their history. Only the cluster's own thread touches it."""

import asyncio
import copy
import time
import uuid

from .kinds import Kinds
from .wire import Refusal


class Store:
    """Objects are kept without "kind" and "apiVersion", and never changed in place."""

    OLDEST_VERSION = 100

    def __init__(self):
        self.kinds = Kinds()
        self.version = self.OLDEST_VERSION
        self._objects = {}  # qualified plural -> (namespace, name) -> object
        self._history = []  # (qualified plural, event type, object), one for each version
        self._watchers = set()

    def _shelf(self, kind):
        return self._objects.setdefault(kind.qualified, {})

    def list(self, kind, namespace=""):
        return [obj for key, obj in sorted(self._shelf(kind).items()) if namespace in ("", key[0])]

    def find(self, kind, namespace, name):
        return self._shelf(kind).get((namespace, name))

    def get(self, kind, namespace, name):
        if obj := self.find(kind, namespace, name):
            return obj
        raise Refusal(404, "NotFound", f'{kind.qualified} "{name}" not found')

    def create(self, kind, namespace, obj, definition_delay=0):
        obj = copy.deepcopy(obj)
        metadata = obj.setdefault("metadata", {})
        if not metadata.get("name") and metadata.get("generateName"):
            metadata["name"] = metadata["generateName"] + uuid.uuid4().hex[:5]
        if not metadata.get("name"):
            raise Refusal(422, "Invalid", f'{kind.kind} "" is invalid: metadata.name: Required value')
        if self.find(kind, namespace, metadata["name"]):
            raise Refusal(409, "AlreadyExists", f'{kind.qualified} "{metadata["name"]}" already exists')
        metadata.setdefault("uid", str(uuid.uuid4()))
        if not metadata.get("creationTimestamp"):
            metadata["creationTimestamp"] = time.strftime("%Y-%m-%dT%H:%M:%SZ", time.gmtime())
        if kind.plural == "namespaces":
            obj["status"] = {"phase": "Active"}
        if kind.plural == "customresourcedefinitions":
            self.kinds.define(obj, definition_delay)
        return self._record(kind, "ADDED", namespace, obj)

    def update(self, kind, namespace, obj):
        obj = copy.deepcopy(obj)
        metadata = obj["metadata"]
        stored = self.get(kind, namespace, metadata["name"])["metadata"]
        if metadata.get("resourceVersion") not in (None, "", stored["resourceVersion"]):
            raise Refusal(409, "Conflict", (
                f'Operation cannot be fulfilled on {kind.qualified} "{metadata["name"]}": the object has been '
                "modified; please apply your changes to the latest version and try again"))
        metadata.update(uid=stored["uid"], creationTimestamp=stored["creationTimestamp"])
        return self._record(kind, "MODIFIED", namespace, obj)

    def delete(self, kind, namespace, name):
        obj = copy.deepcopy(self.get(kind, namespace, name))
        if kind.plural == "customresourcedefinitions":
            self.kinds.undefine(obj)
        return self._record(kind, "DELETED", namespace, obj)

    def _record(self, kind, event, namespace, obj):
        self.version += 1
        obj.pop("kind", None)
        obj.pop("apiVersion", None)
        obj["metadata"].pop("namespace", None)
        obj["metadata"].update({"namespace": namespace} if namespace else {}, resourceVersion=str(self.version))
        key = (namespace, obj["metadata"]["name"])
        self._shelf(kind)[key] = obj
        if event == "DELETED":
            del self._shelf(kind)[key]
        self._history.append((kind.qualified, event, obj))
        for watcher in self._watchers:
            watcher.set()
        return obj

    async def changes(self, kind, namespace, since):
        """(event type, object) for ever. Without a version, the present objects come first."""
        seen = self.version if since is None else since
        if since is None:
            for obj in self.list(kind, namespace):
                yield "ADDED", obj
        changed = asyncio.Event()
        self._watchers.add(changed)
        try:
            while True:
                changed.clear()
                for plural, event, obj in self._history[seen - self.OLDEST_VERSION:]:
                    seen += 1
                    if plural == kind.qualified and namespace in ("", obj["metadata"].get("namespace")):
                        yield event, obj
                await changed.wait()
        finally:
            self._watchers.discard(changed)
