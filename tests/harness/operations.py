"""A request for every route, made from the API document, so that no route can be forgotten."""

import re
from dataclasses import dataclass
from urllib.parse import quote

# Passes as a name, a port, a revision, a quantity and base64 alike.
WORD = "1000"

_WEBSOCKET = {"Connection": "Upgrade", "Upgrade": "websocket", "Sec-WebSocket-Version": "13",
              "Sec-WebSocket-Key": "AAAAAAAAAAAAAAAAAAAAAA=="}


@dataclass
class Operation:
    method: str
    path: str  # as documented, with its prefix
    parameters: list
    definitions: dict

    def __str__(self):
        return f"{self.method} {self.path}"

    @property
    def is_websocket(self):
        return self.path.startswith("/ws/")

    @property
    def is_stream(self):
        """Answers for as long as the client stays, rather than once."""
        return "/stream/" in self.path or self.is_websocket

    @property
    def needs_context(self):
        return any(p["name"] == "context" and p.get("required") for p in self.parameters)

    def arguments(self, kind=None, path=WORD, query=WORD, header=None, body=WORD, **more):
        """The keywords for Server.request or Server.send, with these texts in each place. A kind given
        stays the kind even where the other path parameters carry other text."""
        named, kind = path == WORD or kind is not None, kind or "deployments"
        known = {"kind": kind, "resource": kind, "group": "apps", "version": "v1"} if named else {}
        arguments = {
            "method": self.method,
            "path": re.sub(r"\{(\w+)\}", lambda name: quote(known.get(name[1], path), safe=""), self.path),
            "headers": dict(_WEBSOCKET) if self.is_websocket else {},
        }
        for parameter in self.parameters:
            if parameter["in"] == "query" and parameter["type"] == "string" and parameter["name"] != "context":
                arguments[parameter["name"]] = query
            elif parameter["in"] == "header" and header:
                arguments["headers"][parameter["name"]] = header
            elif parameter["in"] == "body":
                arguments["body"] = self._sample(parameter["schema"], body)
        return {**arguments, **more}

    def _sample(self, schema, text):
        if "$ref" in schema:
            name = schema["$ref"].rpartition("/")[2]
            if name == "models.ArrayOrString":
                return text
            return {key: self._sample(member, text) for key, member in self.definitions[name]["properties"].items()}
        match schema["type"]:
            case "array":
                return [self._sample(schema["items"], text)]
            case "object" if "additionalProperties" in schema:
                return {text: self._sample(schema["additionalProperties"], text)}
            case "object":
                return {"apiVersion": "v1", "kind": "ConfigMap", "metadata": {"name": text}}
        return {"string": text, "integer": 1, "boolean": False}[schema["type"]]


def operations(server):
    document = server.get("/swagger/doc.json").ok()
    return [Operation(method.upper(), path if path.startswith("/ws/") else f"/api{path}",
                      operation.get("parameters", []), document["definitions"])
            for path, methods in document["paths"].items() for method, operation in methods.items()]
