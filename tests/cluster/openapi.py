"""The OpenAPI v3 documents, as far as clients read them to learn that the server validates fields.

helm and kubectl look for the query parameter "fieldValidation" on each kind's PATCH; where they
find it, they leave the checking of objects to the server instead of fetching the whole schema.
"""


def _prefix(group, version):
    return f"apis/{group}/{version}" if group else f"api/{version}"


def index(kinds):
    versions = {_prefix(kind.group, version) for kind in kinds.served() for version in kind.versions}
    return {"paths": {prefix: {"serverRelativeURL": f"/openapi/v3/{prefix}"} for prefix in sorted(versions)}}


def document(kinds, prefix):
    """None for a group and version that is not served."""
    paths = {}
    for kind in kinds.served():
        for version in kind.versions:
            if _prefix(kind.group, version) != prefix:
                continue
            scope = "/namespaces/{namespace}" if kind.namespaced else ""
            identity = {"group": kind.group, "version": version, "kind": kind.kind}
            paths[f"/{prefix}{scope}/{kind.plural}/{{name}}"] = {"patch": {
                "x-kubernetes-group-version-kind": identity,
                "parameters": [{"name": "fieldValidation", "in": "query", "schema": {"type": "string"}}],
            }}
    return {"openapi": "3.0.0", "info": {"title": "Kubernetes", "version": "v1.20.9"}, "paths": paths} if paths else None
