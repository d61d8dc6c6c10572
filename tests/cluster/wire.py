"""HTTP/1.1 over asyncio streams: just enough, and open to misbehaving on purpose."""

import asyncio
import gzip
import json
from dataclasses import dataclass, field
from urllib.parse import parse_qs, parse_qsl, unquote


class Refusal(Exception):
    """Answered as a Status object."""

    def __init__(self, code, reason, message):
        self.code = code
        self.status = {
            "kind": "Status", "apiVersion": "v1", "metadata": {}, "status": "Failure",
            "message": message, "reason": reason, "code": code,
        }


@dataclass
class Request:
    method: str
    target: str  # path and query, as sent
    headers: list  # (name in lower case, value)
    body: bytes
    reader: asyncio.StreamReader = field(repr=False)
    writer: asyncio.StreamWriter = field(repr=False)
    user: str = None  # whose credentials it carried
    ended: bool = False  # answered, or given up on a client that left

    @classmethod
    async def read(cls, reader, writer):
        first, *lines = (await reader.readuntil(b"\r\n\r\n")).decode(errors="replace").split("\r\n")[:-2]
        method, target, _ = first.split(" ")
        headers = [(name.lower(), value.strip()) for name, _, value in (h.partition(":") for h in lines)]
        request = cls(method, target, headers, b"", reader, writer)
        if request.header("transfer-encoding") == "chunked":
            while size := int(await reader.readline(), 16):
                request.body += (await reader.readexactly(size + 2))[:-2]
            await reader.readline()
        else:
            request.body = await reader.readexactly(int(request.header("content-length") or 0))
        return request

    @property
    def path(self):
        return unquote(self.target.partition("?")[0])

    @property
    def query(self):
        return dict(parse_qsl(self.target.partition("?")[2], keep_blank_values=True))

    @property
    def query_values(self):
        """Every value of each key, in order."""
        return parse_qs(self.target.partition("?")[2], keep_blank_values=True)

    @property
    def json(self):
        if "protobuf" in (self.header("content-type") or ""):
            from . import protobuf

            return protobuf.decode(self.body)
        return json.loads(self.body)

    def header_values(self, name):
        return [value for key, value in self.headers if key == name.lower()]

    def header(self, name):
        return next(iter(self.header_values(name)), None)

    def write_head(self, status, headers):
        lines = [f"HTTP/1.1 {status} Status", *(f"{name}: {value}" for name, value in headers.items())]
        self.writer.write("\r\n".join([*lines, "", ""]).encode())

    async def answer(self, status, body, headers=None):
        """Bytes and texts are sent as they are; anything else as JSON."""
        content_type = "text/plain; charset=utf-8" if isinstance(body, str) else "application/json"
        if not isinstance(body, bytes):
            body = body.encode() if isinstance(body, str) else json_line(body)
        headers = {"Content-Type": content_type, **(headers or {})}
        if len(body) > 128 * 1024 and "gzip" in (self.header("accept-encoding") or ""):
            body = gzip.compress(body, 1)
            headers["Content-Encoding"] = "gzip"
        self.write_head(status, {**headers, "Content-Length": len(body)})
        self.writer.write(body)
        await self.writer.drain()

    async def stream(self, pieces, content_type="application/json"):
        """Sends each piece of an async iterator at once, until it ends or the client leaves."""

        async def send():
            self.write_head(200, {"Content-Type": content_type, "Transfer-Encoding": "chunked"})
            async for piece in pieces:
                self.writer.write(b"%x\r\n%s\r\n" % (len(piece), piece))
                await self.writer.drain()

        tasks = [asyncio.create_task(send()), asyncio.create_task(self.reader.read(1))]
        try:
            done, _ = await asyncio.wait(tasks, return_when=asyncio.FIRST_COMPLETED)
        finally:
            for task in tasks:
                task.cancel()
            await asyncio.gather(*tasks, return_exceptions=True)
        if tasks[1] in done:
            raise ConnectionResetError
        tasks[0].result()
        self.writer.write(b"0\r\n\r\n")


def json_line(value):
    return json.dumps(value, separators=(",", ":")).encode() + b"\n"
