"""The REST API: discovery, and the verbs on objects of any kind."""

from dataclasses import dataclass

from . import openapi
from .kinds import Kind
from .patches import patched
from .selection import selector
from .store import Store
from .tables import table
from .wire import Refusal, Request, json_line

VERSION = {"major": "1", "minor": "20", "gitVersion": "v1.20.9", "platform": "linux/amd64"}

# A real server takes a moment to serve the kind of a new definition.
DEFINITION_DELAY = 0.05

# (plural, subresource) -> async function of a Call. Modules add theirs with @subresource.
SUBRESOURCES = {}


def subresource(name, *plurals):
    def register(handler):
        SUBRESOURCES.update({(plural, name): handler for plural in plurals})
        return handler

    return register


def _no_such_resource():
    return Refusal(404, "NotFound", "the server could not find the requested resource")


@dataclass
class Call:
    """A request on a kind."""

    cluster: object
    request: Request
    kind: Kind
    version: str
    namespace: str
    name: str
    rest: list  # the path's segments behind the name

    @property
    def store(self) -> Store:
        return self.cluster.store

    def stored(self):
        return self.store.get(self.kind, self.namespace, self.name)

    def typed(self, obj):
        return {"kind": self.kind.kind, "apiVersion": self.kind.api_version(self.version), **obj}

    def wants_table(self):
        return "as=Table" in (self.request.header("accept") or "")

    def table(self, objects, version, with_columns=True):
        include = self.request.query.get("includeObject")
        return table(self.kind, map(self.typed, objects), version, include, with_columns)

    def view(self, obj, with_columns=True):
        if self.wants_table():
            return self.table([obj], obj["metadata"]["resourceVersion"], with_columns)
        return self.typed(obj)

    def body(self):
        try:
            obj = self.request.json
            namespace = obj.setdefault("metadata", {}).get("namespace")
        except (ValueError, AttributeError) as error:
            raise Refusal(400, "BadRequest", f"the body is no {self.kind.kind}: {error}") from error
        if self.kind.namespaced and namespace not in (None, "", self.namespace):
            raise Refusal(400, "BadRequest",
                          "the namespace of the provided object does not match the namespace sent on the request")
        return obj


async def _events(call, selected):
    since = int(call.request.query.get("resourceVersion") or 0) or None
    if since is not None and since < Store.OLDEST_VERSION:
        expired = Refusal(410, "Expired", f"too old resource version: {since} ({Store.OLDEST_VERSION})")
        yield json_line({"type": "ERROR", "object": expired.status})
        return
    first = True
    async for event, obj in call.store.changes(call.kind, call.namespace, since):
        if selected(obj):
            yield json_line({"type": event, "object": call.view(obj, with_columns=first)})
            first = False


async def _list(call):
    selected = selector(call.request.query)
    if call.request.query.get("watch") in ("true", "1"):
        return await call.request.stream(_events(call, selected))
    objects = [*filter(selected, call.store.list(call.kind, call.namespace))]
    if call.wants_table():
        return await call.request.answer(200, call.table(objects, call.store.version))
    await call.request.answer(200, {
        "kind": call.kind.kind + "List",
        "apiVersion": call.kind.api_version(call.version),
        "metadata": {"resourceVersion": str(call.store.version)},
        "items": [*map(call.typed, objects)] if call.kind.custom else objects,
    })


async def _create(call):
    if call.kind.namespaced and not call.namespace:
        raise Refusal(405, "MethodNotAllowed", "the server does not allow this method on the requested resource")
    created = call.store.create(call.kind, call.namespace, call.body(), DEFINITION_DELAY)
    await call.request.answer(201, call.typed(created))


async def _get(call):
    await call.request.answer(200, call.view(call.stored()))


async def _update(call):
    obj = call.body()
    if obj["metadata"].get("name") != call.name:
        raise Refusal(400, "BadRequest", "the name of the object does not match the name on the URL")
    await call.request.answer(200, call.typed(call.store.update(call.kind, call.namespace, obj)))


async def _patch(call):
    obj = patched(call.stored(), call.request.header("content-type"), call.request.json)
    await call.request.answer(200, call.typed(call.store.update(call.kind, call.namespace, obj)))


async def _delete(call):
    obj = call.store.delete(call.kind, call.namespace, call.name)
    if call.request.query.get("propagationPolicy") == "Foreground":
        return await call.request.answer(200, call.typed(obj))
    details = {"name": call.name, "kind": call.kind.plural, "uid": obj["metadata"]["uid"]}
    await call.request.answer(
        200, {"kind": "Status", "apiVersion": "v1", "metadata": {}, "status": "Success", "details": details})


_ON_LISTS = {"GET": _list, "POST": _create}
_ON_OBJECTS = {"GET": _get, "PUT": _update, "PATCH": _patch, "DELETE": _delete}


async def _serve_version(cluster, request, group, version, segments):
    kinds = cluster.store.kinds.of_version(group, version)
    if not kinds:
        return await request.answer(404, "404 page not found\n")
    if not segments:
        return await request.answer(200, cluster.store.kinds.resource_list(group, version))

    namespace = ""
    if segments[0] == "namespaces" and len(segments) > 2:
        _, namespace, *segments = segments
    plural, name, rest = segments[0], "".join(segments[1:2]), segments[2:]
    kind = next((kind for kind in kinds if kind.plural == plural), None)
    if not kind or (namespace and not kind.namespaced) or (name and kind.namespaced and not namespace):
        raise _no_such_resource()
    if rest:
        handler = SUBRESOURCES.get((plural, rest[0]))
    else:
        handler = (_ON_OBJECTS if name else _ON_LISTS).get(request.method)
    if not handler:
        raise _no_such_resource()
    await handler(Call(cluster, request, kind, version, namespace, name, rest))


async def serve(cluster, request):
    match request.path.removeprefix(cluster.path_prefix).strip("/").split("/"):
        case ["version"]:
            await request.answer(200, VERSION)
        case ["api"]:
            await request.answer(200, {"kind": "APIVersions", "versions": ["v1"]})
        case ["apis"]:
            await request.answer(200, cluster.store.kinds.group_list())
        case ["api", version, *segments]:
            await _serve_version(cluster, request, "", version, segments)
        case ["apis", group, version, *segments]:
            await _serve_version(cluster, request, group, version, segments)
        case ["openapi", "v3"]:
            await request.answer(200, openapi.index(cluster.store.kinds))
        case ["openapi", "v3", *prefix] if (document := openapi.document(cluster.store.kinds, "/".join(prefix))):
            await request.answer(200, document)
        case _:
            await request.answer(404, "404 page not found\n")
