"""The cluster as a test sees it."""

import asyncio
import base64
import copy
import re
import ssl
import tempfile
import threading
from dataclasses import dataclass

from . import api, http2
from .logs import ContainerLog
from .pki import Authority
from .store import Store
from .wire import Refusal, Request


@dataclass
class _Interception:
    pattern: str
    action: object
    method: str
    times: float


class Cluster:
    """An API server on loopback, on a thread of its own. Its methods are for other threads.

    Objects go into the namespace "default" unless they name another. A namespace need not exist.
    """

    TOKEN = "admin-token"

    def __init__(self, tls=True, hosts=("127.0.0.1", "localhost"), path_prefix=""):
        self.authority = Authority()
        self.path_prefix = path_prefix
        self.store = Store()
        # Authorization header -> user. A client certificate's common name is a user as well.
        self.credentials = {f"Bearer {self.TOKEN}": "admin"}
        self.requests = []
        self.connections_made = 0
        self.spdy_sessions = []  # of exec and port forwards, for tests to look into
        self._tls = tls
        self._connections = {}  # task -> writer
        self._interceptions = []
        self._logs = {}  # (namespace, pod, container, previous) -> ContainerLog
        self._loop = asyncio.new_event_loop()
        self._thread = threading.Thread(target=self._loop.run_forever, daemon=True)
        self._thread.start()
        self._server = self.run(asyncio.start_server(
            self._serve_connection, "127.0.0.1", 0, ssl=self._tls_context(hosts) if tls else None,
            backlog=2048, limit=4 << 20))
        self.port = self._server.sockets[0].getsockname()[1]
        self.url = f"{'https' if tls else 'http'}://127.0.0.1:{self.port}{path_prefix}"

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.stop()

    def stop(self):
        """From now on connections are refused."""

        async def close():
            self._server.close()
            for writer in self._connections.values():
                writer.transport.abort()
            tasks = asyncio.all_tasks() - {asyncio.current_task()}
            for task in tasks:
                task.cancel()
            await asyncio.gather(*tasks, return_exceptions=True)
            await self._loop.shutdown_asyncgens()

        if not self._loop.is_closed():
            self.run(close())
            self._loop.call_soon_threadsafe(self._loop.stop)
            self._thread.join()
            self._loop.close()

    def run(self, coroutine):
        """Runs a coroutine on the cluster's thread, and returns its result."""
        return asyncio.run_coroutine_threadsafe(coroutine, self._loop).result()

    def kubeconfig(self, context="test", cluster=None, user=None):
        """A kubeconfig of one context. `cluster` overrides members; `user` replaces the user."""
        authority = base64.b64encode(self.authority.certificate.encode()).decode()
        entry = {"server": self.url, "certificate-authority-data": authority, **(cluster or {})}
        return {
            "apiVersion": "v1",
            "kind": "Config",
            "current-context": context,
            "clusters": [{"name": context, "cluster": {k: v for k, v in entry.items() if v is not None}}],
            "users": [{"name": context, "user": {"token": self.TOKEN} if user is None else user}],
            "contexts": [{"name": context, "context": {"cluster": context, "user": context}}],
        }

    # Objects.

    def add(self, *objects):
        """Stores the objects, which need a "kind", and returns the last as stored."""
        return self._in_store(lambda: [self.store.create(*self._place(obj), obj) for obj in objects][-1])

    def update(self, obj):
        return self._in_store(lambda: self.store.update(*self._place(obj), obj))

    def get(self, plural, name, namespace="default"):
        """The object, or None."""
        return self._in_store(lambda: self.store.find(*self._address(plural, namespace), name))

    def list(self, plural, namespace=""):
        return self._in_store(lambda: self.store.list(*self._address(plural, namespace)))

    def delete(self, plural, name, namespace="default"):
        self._in_store(lambda: self.store.delete(*self._address(plural, namespace), name))

    def define(self, group, version, plural, kind, scope="Namespaced"):
        """Adds a custom resource definition, whose kind is served at once."""
        spec = {"group": group, "version": version, "scope": scope, "names": {"plural": plural, "kind": kind}}
        self.add({"kind": "CustomResourceDefinition", "metadata": {"name": f"{plural}.{group}"}, "spec": spec})

    # Logs.

    def write_log(self, pod, container, data, namespace="default", previous=False):
        """Adds bytes or text to the log of a container's present run, or of its last one."""
        data = data.encode() if isinstance(data, str) else data
        self._on_loop(lambda: self.container_log(namespace, pod, container, previous).write(data))

    def end_log(self, pod, container, namespace="default", previous=False):
        """Ends a container's log, as when it terminates: followers reach its end."""
        self._on_loop(lambda: self.container_log(namespace, pod, container, previous).end())

    def container_log(self, namespace, pod, container, previous, create=True):
        """For the cluster's own thread. A previous run has a log only once one was written."""
        key = (namespace, pod, container, previous)
        if create and key not in self._logs:
            self._logs[key] = ContainerLog()
        return self._logs.get(key)

    # What was sent, and what is answered.

    def sent(self, method=None, pattern=""):
        """The requests so far with that method, in whose target the regular expression is found."""
        return [r for r in self.requests if method in (None, r.method) and re.search(pattern, r.target)]

    def intercept(self, pattern, action, method=None, times=float("inf")):
        """Lets `action`, an async function of the request, answer those whose path it matches.

        The newest interception wins. faults.py has the usual actions.
        """
        self._interceptions.insert(0, _Interception(pattern, action, method, times))

    def clear_interceptions(self):
        self._interceptions = []

    def hold_reading(self, session, held=True):
        """Stops reading what the client sends on one of `spdy_sessions`, or reads it again. Meanwhile
        TCP holds the client back, as it does when a real API server is slow."""
        transport = session.writer.transport
        self._on_loop(transport.pause_reading if held else transport.resume_reading)

    @property
    def open_connections(self):
        return len(self._connections)

    def _address(self, plural, namespace):
        kind = self.store.kinds.named(plural)
        return kind, namespace if kind.namespaced else ""

    def _place(self, obj):
        kind = self.store.kinds.of_object(obj)
        return kind, obj["metadata"].get("namespace", "default") if kind.namespaced else ""

    def _on_loop(self, function):
        async def call():
            function()

        self.run(call())

    def _in_store(self, function):
        async def call():
            return copy.deepcopy(function())

        return self.run(call())

    def _tls_context(self, hosts):
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.verify_mode = ssl.CERT_OPTIONAL
        context.set_alpn_protocols(["h2", "http/1.1"])
        context.load_verify_locations(cadata=self.authority.certificate)
        pair = self.authority.issue("kube-apiserver", hosts)
        with tempfile.NamedTemporaryFile("w") as file:
            print(pair.certificate, pair.key, sep="", file=file, flush=True)
            context.load_cert_chain(file.name)
        return context

    def _authenticate(self, request):
        if certificate := request.writer.get_extra_info("peercert"):
            return dict(part[0] for part in certificate["subject"])["commonName"]
        return self.credentials.get(request.header("authorization")) if self._tls else "anonymous"

    async def _serve_request(self, request):
        request.user = self._authenticate(request)
        self.requests.append(request)
        if not request.user:
            raise Refusal(401, "Unauthorized", "Unauthorized")
        for rule in self._interceptions:
            if rule.times > 0 and rule.method in (None, request.method) and re.search(rule.pattern, request.path):
                rule.times -= 1
                return await rule.action(request)
        await api.serve(self, request)

    async def _serve_answering_refusals(self, request):
        try:
            await self._serve_request(request)
        except Refusal as refusal:
            await request.answer(refusal.code, refusal.status)

    async def _serve_connection(self, reader, writer):
        self.connections_made += 1
        self._connections[asyncio.current_task()] = writer
        tls = writer.get_extra_info("ssl_object")
        try:
            if tls and tls.selected_alpn_protocol() == "h2":
                await http2.Connection(reader, writer, self._serve_answering_refusals).run()
            else:
                while not writer.is_closing():
                    request = await Request.read(reader, writer)
                    try:
                        await self._serve_answering_refusals(request)
                    finally:
                        request.ended = True
        except (OSError, asyncio.IncompleteReadError, asyncio.CancelledError):
            pass
        finally:
            del self._connections[asyncio.current_task()]
            writer.close()
