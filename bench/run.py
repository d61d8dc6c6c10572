"""Measures the server beside kubectl proxy and prints the table of docs/performance.md."""

import base64
import contextlib
import operator
import resource
import socket
import statistics
import sys
import tempfile
import time
from pathlib import Path
from urllib.parse import urlsplit
from urllib.request import urlopen

from answers import answers
from cluster import Cluster
from cluster.objects import pod
from harness import Server, resident_mb
from rig import cpu_ms, kubectl_proxy, nginx, wrk

SECONDS = int(sys.argv[1]) if len(sys.argv) > 1 else 3
ROUNDS = 3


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


def with_watches(process, url):
    """Resident memory with 1,000 open watches, the CPU time of opening them, and that of five quiet seconds."""
    parts = urlsplit(url)
    with contextlib.ExitStack() as watches:
        before = cpu_ms(process)
        for _ in range(1000):
            connection = watches.enter_context(socket.create_connection((parts.hostname, parts.port)))
            connection.sendall(f"GET {parts.path}?{parts.query} HTTP/1.1\r\nHost: localhost\r\n\r\n".encode())
            while b"ADDED" not in (received := connection.recv(65536)):
                assert received, "a watch ended"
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

    print("| work | ours | yardstick | upstream alone | ratio | aim | |\n|---|--:|--:|--:|--:|--:|---|")
    with start("memory", 1) as server, kubectl_proxy(server.home / ".kube/config") as (proxy, proxy_url):
        for url in (ours(server, 20), direct(proxy_url, 20)):
            urlopen(url).read()
        row("resident MB, idle after one request", resident_mb(server.process), resident_mb(proxy), 0, operator.le, 0.5)
        memory, opening, quiet = with_watches(server.process, f"{server.url}/api/stream/kind/pods?context=test&namespace=watched")
        their_memory, their_opening, _ = with_watches(proxy, f"{proxy_url}/api/v1/namespaces/watched/pods?watch=true")
        row(f"resident MB, 1,000 watches (CPU in 5 quiet s: {quiet:.0f} ms)", memory, their_memory, 0, operator.le, 1)
        row("CPU ms of opening those 1,000 watches", opening, their_opening, 0, operator.le, 2)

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


def main():
    _, most = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (most, most))
    with tempfile.TemporaryDirectory() as name, Cluster(tls=False) as cluster:
        folder = Path(name)
        cluster.add(pod("web-1", "watched"))
        with nginx(folder, answers(), cluster) as upstream:
            sizes = [(folder / f"answers/api/v1/namespaces/{namespace}/pods.json").stat().st_size
                     for namespace in ("rows-20", "rows-5000", "plain-2000")]
            print(f"The Tables are {sizes[0]:,} and {sizes[1]:,} bytes, the plain list {sizes[2]:,}.\n")
            compare(folder, cluster, upstream)


if __name__ == "__main__":
    main()
