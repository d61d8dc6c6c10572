"""Ways to answer in place of the API, for Cluster.intercept."""

from .wire import Refusal


def respond(body, status=200, headers=None):
    return lambda request: request.answer(status, body, headers)


def refuse(code=403, message="forbidden for the test", reason="Forbidden"):
    return respond(Refusal(code, reason, message).status, code)


async def stall(request):
    """Says nothing until the client leaves."""
    await request.reader.read()


async def stall_midway(request):
    """Begins the body, then says nothing more until the client leaves."""
    request.write_head(200, {"Content-Type": "application/json", "Content-Length": 1000})
    request.writer.write(b'{"kind":"Table","items":[')
    await request.reader.read()


async def hang_up(request):
    raise ConnectionResetError


def hang_up_halfway(body):
    """Sends half of `body` under a head that promises all of it, then hangs up."""
    async def action(request):
        request.write_head(200, {"Content-Type": "application/json", "Content-Length": len(body)})
        request.writer.write(body[:len(body) // 2])
        await request.writer.drain()
        raise ConnectionResetError

    return action


async def cut_short(request):
    """Hangs up in the middle of the body."""
    request.write_head(200, {"Content-Type": "application/json", "Content-Length": 1000})
    request.writer.write(b'{"kind":"Table","items":[')
    raise ConnectionResetError
