"""Port forwarding beside `kubectl port-forward`, through the same test cluster.

    /usr/bin/python3 bench/port_forward.py [MEGABYTES]

Both forward to one pod of the test cluster, whose port is a server on this machine that sends or
takes MEGABYTES (500 by default) or echoes. Prints each figure for both.
"""

import contextlib
import os
import re
import socket
import subprocess
import sys
import tempfile
import threading
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "tests"))

import yaml  # noqa: E402

from cluster import Cluster  # noqa: E402
from cluster.objects import pod  # noqa: E402
from harness import Server  # noqa: E402
from harness.server import TOOLS  # noqa: E402

MEGABYTES = int(sys.argv[1]) if len(sys.argv) > 1 else 500
BLOCK = os.urandom(1 << 20)


def serve(handler):
    listener = socket.create_server(("127.0.0.1", 0), backlog=512)

    def accept():
        while True:
            connection, _ = listener.accept()
            threading.Thread(target=lambda c=connection: (handler(c), c.close()), daemon=True).start()

    threading.Thread(target=accept, daemon=True).start()
    return listener.getsockname()[1]


def source(connection):
    with contextlib.suppress(OSError):
        for _ in range(MEGABYTES):
            connection.sendall(BLOCK)


def sink(connection):
    with contextlib.suppress(OSError):
        while connection.recv(1 << 20):
            pass
        connection.sendall(b"k")


def echo(connection):
    with contextlib.suppress(OSError):
        while data := connection.recv(65536):
            connection.sendall(data)


def download(port):
    """Until the last byte: the end of the connection is not waited for."""
    with socket.create_connection(("127.0.0.1", port)) as connection:
        left = MEGABYTES << 20
        while left > 0:
            left -= len(connection.recv(1 << 20))


def upload(port):
    with socket.create_connection(("127.0.0.1", port)) as connection:
        for _ in range(MEGABYTES):
            connection.sendall(BLOCK)
        connection.shutdown(socket.SHUT_WR)
        connection.recv(1)


def parallel(port, connections=100, each=1 << 20):
    def one():
        with socket.create_connection(("127.0.0.1", port)) as connection:
            reader = threading.Thread(target=lambda: [connection.recv(1 << 20) for _ in iter(int, 1)][0], daemon=True)
            got = 0
            sender = threading.Thread(target=lambda: (connection.sendall(BLOCK[:each]), connection.shutdown(socket.SHUT_WR)))
            sender.start()
            while data := connection.recv(1 << 20):
                got += len(data)
            sender.join()
            assert got == each, got
            del reader

    threads = [threading.Thread(target=one) for _ in range(connections)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()


def short_connections(port, count=500):
    for _ in range(count):
        with socket.create_connection(("127.0.0.1", port)) as connection:
            connection.sendall(b"x")
            connection.shutdown(socket.SHUT_WR)
            assert connection.recv(1) == b"x"


def timed(function, *args):
    started = time.perf_counter()
    function(*args)
    return time.perf_counter() - started


def kubectl_forward(kubeconfig, pod_name, port):
    env = {**os.environ, "KUBECONFIG": kubeconfig, "KUBECTL_PORT_FORWARD_WEBSOCKETS": "false"}
    process = subprocess.Popen([str(TOOLS / "kubectl"), "port-forward", f"pod/{pod_name}", f":{port}"], env=env,
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    local = int(re.search(r"127\.0\.0\.1:(\d+)", process.stdout.readline())[1])
    return process, local


def main():
    ports = {"source": serve(source), "sink": serve(sink), "echo": serve(echo)}
    with Cluster() as cluster, tempfile.TemporaryDirectory() as home:
        for name in ports:
            cluster.add(pod(name))
        kubeconfig = Path(home) / "kubeconfig"
        kubeconfig.write_text(yaml.safe_dump(cluster.kubeconfig()))
        with Server(Path(home) / "server", {"log.level": "info"}, kubeconfig=cluster.kubeconfig()) as server:
            ours = {name: server.post(f"/api/portforward/default/pods/{name}/{port}").ok()["localPort"]
                    for name, port in ports.items()}
            processes, theirs = [], {}
            for name, port in ports.items():
                process, local = kubectl_forward(str(kubeconfig), name, port)
                processes.append(process)
                theirs[name] = local
            try:
                rows = [
                    (f"download {MEGABYTES} MB, MB/s", lambda p: MEGABYTES / timed(download, p["source"])),
                    (f"upload {MEGABYTES} MB, MB/s", lambda p: MEGABYTES / timed(upload, p["sink"])),
                    ("100 connections x 1 MB echoed, MB/s", lambda p: 100 / timed(parallel, p["echo"])),
                    ("500 short connections, ms each", lambda p: timed(short_connections, p["echo"]) * 2),
                ]
                print(f"{'':40} {'ours':>10} {'kubectl':>10}")
                for label, measure in rows:
                    print(f"{label:40} {measure(ours):10.1f} {measure(theirs):10.1f}", flush=True)
                print(f"resident memory of ours afterwards: {server.resident_mb:.0f} MB")
            finally:
                for process in processes:
                    process.terminate()
                    process.wait()


if __name__ == "__main__":
    main()
