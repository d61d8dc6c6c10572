"""Container logs, as the "log" subresource of pods serves them: whole, or followed as they grow."""

import asyncio
import re
import time
from dataclasses import dataclass, field

from .api import subresource
from .wire import Refusal


@dataclass
class ContainerLog:
    """What one run of a container has written so far, with the time of each write."""

    writes: list = field(default_factory=list)  # (time, bytes)
    ended: bool = False
    _changed: set = field(default_factory=set)

    def write(self, data):
        self.writes.append((time.time(), data))
        self._notify()

    def end(self):
        self.ended = True
        self._notify()

    def _notify(self):
        for changed in self._changed:
            changed.set()

    def start(self, tail_lines, since_seconds):
        """Where a reader begins: at the writes of the last `since_seconds`, then at the last lines."""
        cutoff = None if since_seconds is None else time.time() - since_seconds
        total = sum(len(data) for _, data in self.writes)
        recent = b"".join(data for at, data in self.writes if cutoff is None or at >= cutoff)
        if tail_lines is None:
            return total - len(recent)
        lines = re.findall(rb"[^\n]*\n|[^\n]+$", recent)
        return total - sum(map(len, lines[max(len(lines) - tail_lines, 0):]))

    async def follow(self, offset):
        """The bytes from `offset` on, as they are written, until the log ends."""
        changed = asyncio.Event()
        self._changed.add(changed)
        try:
            while True:
                changed.clear()
                text = b"".join(data for _, data in self.writes)
                if offset < len(text):
                    yield text[offset:]
                    offset = len(text)
                if self.ended:
                    return
                await changed.wait()
        finally:
            self._changed.discard(changed)


def _number(call, key):
    text = call.request.query.get(key)
    if text is None:
        return None
    try:
        return int(text)
    except ValueError:
        raise Refusal(400, "BadRequest", f'strconv.ParseInt: parsing "{text}": invalid syntax') from None


def _container(call, pod):
    spec = pod["spec"]
    names = [c["name"] for key in ("containers", "initContainers", "ephemeralContainers") for c in spec.get(key, [])]
    name = call.request.query.get("container")
    if not name:
        if len(spec.get("containers", [])) != 1:
            raise Refusal(400, "BadRequest",
                          f"a container name must be specified for pod {call.name}, choose one of: [{' '.join(names)}]")
        name = spec["containers"][0]["name"]
    if name not in names:
        raise Refusal(400, "BadRequest", f"container {name} is not valid for pod {call.name}")
    return name


@subresource("log", "pods")
async def _log(call):
    pod = call.stored()
    container = _container(call, pod)
    tail_lines, since_seconds = _number(call, "tailLines"), _number(call, "sinceSeconds")
    if tail_lines is not None and tail_lines < 0:
        raise Refusal(422, "Invalid", f'PodLogOptions "{call.name}" is invalid: tailLines: Invalid value: '
                                      f"{tail_lines}: must be greater than or equal to 0")
    previous = call.request.query.get("previous") in ("true", "1")
    log = call.cluster.container_log(call.namespace, call.name, container, previous, create=not previous)
    if log is None:
        raise Refusal(400, "BadRequest", f'previous terminated container "{container}" in pod "{call.name}" not found')
    start = log.start(tail_lines, since_seconds)
    if call.request.query.get("follow") in ("true", "1"):
        return await call.request.stream(log.follow(start), "text/plain")
    await call.request.answer(200, b"".join(data for _, data in log.writes)[start:], {"Content-Type": "text/plain"})
