"""Objects sent in the API server's protobuf encoding, read into their JSON form.

Clients send built-in kinds this way by default. Only the kinds that the tools run against the
cluster send are known here: helm keeps its releases in Secrets.
"""

import base64

from .wire import Refusal

MAGIC = b"k8s\x00"


def _varint(data, at):
    value = shift = 0
    while True:
        byte = data[at]
        at += 1
        value |= (byte & 0x7F) << shift
        shift += 7
        if byte < 0x80:
            return value, at


def _fields(data):
    """(number, value) pairs; a length-delimited value is bytes."""
    at = 0
    while at < len(data):
        key, at = _varint(data, at)
        number, wire = key >> 3, key & 7
        if wire == 0:
            value, at = _varint(data, at)
        elif wire == 2:
            size, at = _varint(data, at)
            value, at = data[at:at + size], at + size
        elif wire in (1, 5):
            size = 8 if wire == 1 else 4
            value, at = data[at:at + size], at + size
        else:
            raise ValueError(f"wire type {wire}")
        yield number, value


def _map(entries, decode=bytes.decode):
    pairs = (dict(_fields(entry)) for entry in entries)
    return {pair.get(1, b"").decode(): decode(pair.get(2, b"")) for pair in pairs}


def _grouped(data):
    grouped = {}
    for number, value in _fields(data):
        grouped.setdefault(number, []).append(value)
    return grouped


def _metadata(data):
    fields = _grouped(data)
    texts = {1: "name", 2: "generateName", 3: "namespace", 5: "uid", 6: "resourceVersion"}
    metadata = {key: fields[number][-1].decode() for number, key in texts.items() if number in fields}
    for number, key in ((11, "labels"), (12, "annotations")):
        if number in fields:
            metadata[key] = _map(fields[number])
    return metadata


def _secret(data):
    fields = _grouped(data)
    secret = {"metadata": _metadata(fields.get(1, [b""])[-1])}
    if 2 in fields:
        secret["data"] = _map(fields[2], lambda value: base64.b64encode(value).decode())
    if 3 in fields:
        secret["type"] = fields[3][-1].decode()
    if 4 in fields:
        secret["stringData"] = _map(fields[4])
    return secret


_KINDS = {("v1", "Secret"): _secret}


def decode(body):
    """The object in its JSON form, with "apiVersion" and "kind"."""
    if not body.startswith(MAGIC):
        raise Refusal(400, "BadRequest", "the protobuf body lacks its envelope")
    try:
        unknown = _grouped(body[len(MAGIC):])
        type_meta = dict(_fields(unknown.get(1, [b""])[-1]))
        api_version, kind = type_meta.get(1, b"").decode(), type_meta.get(2, b"").decode()
        read = _KINDS.get((api_version, kind))
        if read is None:
            raise Refusal(415, "UnsupportedMediaType", f"no protobuf form of {api_version} {kind} is known here")
        return {"apiVersion": api_version, "kind": kind, **read(unknown.get(2, [b""])[-1])}
    except (ValueError, IndexError, UnicodeDecodeError) as error:
        raise Refusal(400, "BadRequest", f"the protobuf body cannot be read: {error}") from error
