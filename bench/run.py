"""Measures the server beside kubectl proxy and prints the tables of docs/performance.md.

    run.py [SECONDS PER RUN]: against nginx serving canned answers.
    run.py [SECONDS PER RUN] --kubeconfig FILE --context NAME: against that cluster, on objects of its own.
"""

import argparse
import base64
import contextlib
import operator
import resource
import selectors
import signal
import socket
import statistics
import sys
import tempfile
import time
from pathlib import Path
from urllib.parse import quote, urlsplit
from urllib.request import Request, urlopen

from answers import answers
from cluster import Cluster
from cluster.objects import pod
from harness import Server, resident_mb
from namespaces import namespaces
from rig import cpu_ms, kubectl_proxy, nginx, wrk

SECONDS = 3  # of each run of wrk
ROUNDS = 3
HEADING = "| work | ours | yardstick | upstream alone | ratio | aim | |\n|---|--:|--:|--:|--:|--:|---|"
# What ours asks a cluster for when a Table is wanted, and the proxy's client must ask for itself.
AS_TABLE = "Accept: application/json;as=Table;g=meta.k8s.io;v=v1"


def kubeconfig(cluster, upstream, contexts):
    """Each context has a client certificate of its own. The one in use, "test", comes last."""
    merged = {"current-context": "test", "clusters": [], "contexts": [], "users": []}
    for name in [*(f"other-{number}" for number in range(contexts - 1)), "test"]:
        pair = cluster.authority.issue(name, key_type="rsa")
        user = {"client-certificate-data": base64.b64encode(pair.certificate.encode()).decode(),
                "client-key-data": base64.b64encode(pair.key.encode()).decode()}
        one = cluster.kubeconfig(name, {"server": upstream}, user)
        for section in ("clusters", "contexts", "users"):
            merged[section] += one[section]
    return merged


def row(work, ours, yardstick, upstream, test, limit):
    ratio = ours / yardstick
    verdict = "met" if test(ratio, limit) else "**missed**"
    figures = [f"{x:,.0f}" if x >= 100 else f"{x:.3g}" if x else "" for x in (ours, yardstick, upstream)]
    print(f"| {work} | {' | '.join(figures)} | {ratio:.2f} | {'≥' if test is operator.ge else '≤'} {limit} | {verdict} |", flush=True)


def measure(urls, connections, figure):
    """The median figure of each URL. They take turns, so that a noisy moment hits them alike."""
    rounds = [[getattr(wrk(url, connections, SECONDS), figure) for url in urls] for _ in range(ROUNDS)]
    return [statistics.median(column) for column in zip(*rounds)]


def cpu_per_request(programs, connections):
    """The median CPU µs per request of each (process, URL). They take turns, as in `measure`."""
    def one(process, url):
        before = cpu_ms(process)
        load = wrk(url, connections, SECONDS)
        return (cpu_ms(process) - before) * 1000 / load.requests

    rounds = [[one(process, url) for process, url in programs] for _ in range(ROUNDS)]
    return [statistics.median(column) for column in zip(*rounds)]


def get(target):
    url, *headers = (target,) if isinstance(target, str) else target
    with urlopen(Request(url, headers=dict(header.split(": ", 1) for header in headers))) as answer:
        answer.read()


def _opened(connections):
    """Until each connection has received its first event."""
    with selectors.DefaultSelector() as waiting:
        for connection in connections:
            waiting.register(connection, selectors.EVENT_READ, b"")
        while waiting.get_map():
            ready = waiting.select(60)
            assert ready, "watches that opened no faster than a minute"
            for key, _ in ready:
                received = key.data + key.fileobj.recv(65536)
                assert received != key.data, "a watch ended"
                if b"ADDED" in received:
                    waiting.unregister(key.fileobj)
                else:
                    waiting.modify(key.fileobj, selectors.EVENT_READ, received[-8:])


def with_watches(process, url, at_once=False):
    """Resident memory with 1,000 open watches, the CPU time of opening them, one after another or all at once,
    and that of five quiet seconds."""
    parts = urlsplit(url)
    with contextlib.ExitStack() as watches:
        before = cpu_ms(process)
        connections = []
        for _ in range(1000):
            connection = watches.enter_context(socket.create_connection((parts.hostname, parts.port), timeout=60))
            connection.sendall(f"GET {parts.path}?{parts.query} HTTP/1.1\r\nHost: localhost\r\n\r\n".encode())
            connections.append(connection)
            if not at_once:
                _opened(connections[-1:])
        _opened(connections if at_once else [])
        opening = cpu_ms(process) - before
        time.sleep(5)  # Both programs give back what the handshakes left.
        before = cpu_ms(process)
        time.sleep(5)
        return resident_mb(process), opening, cpu_ms(process) - before


def compare(folder, cluster, upstream):
    def start(name, contexts):
        server = Server(folder / name, {"log.level": "info"}, kubeconfig(cluster, upstream, contexts))
        server.set_preferences()
        return server

    def ours(server, rows):
        return f"{server.url}/api/kind/pods?context=test&table=true&namespace=rows-{rows}"

    def direct(base, rows):
        return f"{base}/api/v1/namespaces/rows-{rows}/pods?includeObject=Metadata"

    print(HEADING)
    with start("memory", 1) as server, kubectl_proxy(server.home / ".kube/config") as (proxy, proxy_url):
        watch_rows(server, "test", "watched", proxy, proxy_url, (ours(server, 20), direct(proxy_url, 20)), (1, 2))

    with (start("one", 1) as server, start("fifty", 50) as crowded,
          kubectl_proxy(server.home / ".kube/config") as (proxy, proxy_url)):
        small, large = ([ours(server, rows), direct(proxy_url, rows), direct(upstream, rows)] for rows in (20, 5000))
        *rates, crowded_rate = measure([*small, ours(crowded, 20)], 32, "per_second")
        row("20-row Table, 32 connections, requests/s", *rates, operator.ge, 1.5)
        row("the same with 50 contexts; yardstick: ours with one", crowded_rate, rates[0], 0, operator.ge, 0.7)
        row("CPU µs per request, 20-row Table, 16 connections",
            *cpu_per_request([(server.process, small[0]), (proxy, small[1])], 16), 0, operator.le, 0.67)
        row("20-row Table, 1 connection, median ms", *measure(small, 1, "median_ms"), operator.le, 1)
        row("5,000-row Table, 1 connection, median ms", *measure(large, 1, "median_ms"), operator.le, 1.5)
        plain = [(server.process, f"{server.url}/api/kind/pods?context=test&namespace=plain-2000"),
                 (proxy, f"{proxy_url}/api/v1/namespaces/plain-2000/pods")]
        for connections in (1, 16):
            row(f"CPU µs per request, plain list of 2,000 pods, {connections} connection{'s' * (connections > 1)}",
                *cpu_per_request(plain, connections), 0, operator.le, 1)
        usage = [f"{server.url}/api/usage-metrics/deployments?context=test&namespace=usage-{n}" for n in (500, 50)]
        row("usage of 500 deployments over 5,000 pods, median ms; yardstick: 50 over 500",
            *measure(usage, 1, "median_ms"), 0, operator.le, 15)


def watch_rows(server, context, namespace, proxy, proxy_url, first, aims, at_once=False):
    """Resident memory idle after one request to each of `first` (none: no such row), then with 1,000 watches of
    `namespace`, and the CPU of opening them; `aims` are those of the last two rows."""
    for target in first:
        get(target)
    if first:
        row("resident MB, idle after one request", resident_mb(server.process), resident_mb(proxy), 0, operator.le, 0.5)
    memory, opening, quiet = with_watches(
        server.process, f"{server.url}/api/stream/kind/pods?context={quote(context)}&namespace={namespace}", at_once)
    their_memory, their_opening, _ = with_watches(
        proxy, f"{proxy_url}/api/v1/namespaces/{namespace}/pods?watch=true", at_once)
    how = " opened at once" if at_once else ""
    row(f"resident MB, 1,000 watches{how} (CPU in 5 quiet s: {quiet:.0f} ms)", memory, their_memory, 0, operator.le,
        aims[0])
    row(f"CPU ms of opening those 1,000 watches{' at once' if at_once else ''}", opening, their_opening, 0,
        operator.le, aims[1])


def compare_on(folder, kubeconfig, context, only):
    """The rows that a cluster of one's own can give, on namespaces that this run makes and removes."""
    def start(name):
        server = Server(folder / name, {"log.level": "info"})
        server.set_preferences(kubeconfig=str(kubeconfig))
        return server

    pods = {"rows-20": 20, **({} if only == "watches" else {"plain-2000": 2000}),
            **({} if only == "requests" else {"watched": 1})}
    with namespaces(kubeconfig, context, pods) as made:
        def ours(server, name, query=""):
            return f"{server.url}/api/kind/pods?context={quote(context)}&namespace={made[name]}{query}"

        def theirs(url, name, query=""):
            return f"{url}/api/v1/namespaces/{made[name]}/pods{query}"

        def tables(server, proxy_url):
            return [ours(server, "rows-20", "&table=true"),
                    (theirs(proxy_url, "rows-20", "?includeObject=Metadata"), AS_TABLE)]

        print(HEADING)
        if only != "requests":
            with start("memory") as server, kubectl_proxy(kubeconfig, context) as (proxy, proxy_url):
                watch_rows(server, context, made["watched"], proxy, proxy_url, tables(server, proxy_url), (0.8, 1.5))
            with start("at-once") as server, kubectl_proxy(kubeconfig, context) as (proxy, proxy_url):
                watch_rows(server, context, made["watched"], proxy, proxy_url, [], (0.8, 1.5), at_once=True)
        if only == "watches":
            return

        with start("load") as server, kubectl_proxy(kubeconfig, context) as (proxy, proxy_url):
            table = tables(server, proxy_url)
            row("20-row Table, 32 connections, requests/s", *measure(table, 32, "per_second"), 0, operator.ge, 1.5)
            row("CPU µs per request, 20-row Table, 16 connections",
                *cpu_per_request([(server.process, table[0]), (proxy, table[1])], 16), 0, operator.le, 0.55)
            plain = [(server.process, ours(server, "plain-2000")), (proxy, theirs(proxy_url, "plain-2000"))]
            for connections, aim in ((1, 1), (4, 0.8), (16, 1)):
                row(f"CPU µs per request, plain list of 2,000 pods, {connections} connection{'s' * (connections > 1)}",
                    *cpu_per_request(plain, connections), 0, operator.le, aim)


def main():
    global SECONDS  # noqa: PLW0603
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("seconds", nargs="?", type=int, default=SECONDS, help="of each run of wrk")
    parser.add_argument("--kubeconfig", type=Path, help="measure against a cluster of this file instead of nginx")
    parser.add_argument("--context", help="the kubeconfig's context to measure against")
    parser.add_argument("--only", choices=("watches", "requests"), help="with a kubeconfig: only these rows")
    arguments = parser.parse_args()
    if bool(arguments.kubeconfig) != bool(arguments.context):
        parser.error("--kubeconfig and --context go together")
    SECONDS = arguments.seconds
    _, most = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (most, most))
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))  # so that the cluster's namespaces are removed
    with tempfile.TemporaryDirectory() as name:
        folder = Path(name)
        if arguments.kubeconfig:
            compare_on(folder, arguments.kubeconfig.resolve(), arguments.context, arguments.only)
            return
        with Cluster(tls=False) as cluster:
            cluster.add(pod("web-1", "watched"))
            with nginx(folder, answers(), cluster) as upstream:
                sizes = [(folder / f"answers/api/v1/namespaces/{namespace}/pods.json").stat().st_size
                         for namespace in ("rows-20", "rows-5000", "plain-2000")]
                print(f"The Tables are {sizes[0]:,} and {sizes[1]:,} bytes, the plain list {sizes[2]:,}.\n")
                compare(folder, cluster, upstream)


if __name__ == "__main__":
    main()
