"""The cluster with a few objects and the server beside it. scripts/demo runs this."""

import signal
import sys
import tempfile
from pathlib import Path

from harness import Server

from . import Cluster
from .objects import obj, pod, workload


def populate(cluster):
    capacity = {"capacity": {"cpu": "4", "memory": "16Gi"}}
    cluster.add(obj("Namespace", "default"), obj("Node", "node-1", status=capacity))
    for app, replicas in {"web": 2, "api": 1}.items():
        labels = {"app": app}
        cluster.add(workload("Deployment", app, replicas=replicas),
                    obj("Service", app, spec={"selector": labels, "ports": [{"port": 80}]}),
                    *(pod(f"{app}-{number}", labels=labels) for number in range(1, replicas + 1)))


def main():
    signal.signal(signal.SIGTERM, lambda *_: sys.exit())
    with tempfile.TemporaryDirectory() as home, Cluster() as cluster:
        populate(cluster)
        address = sys.argv[1] if len(sys.argv) > 1 else "localhost:8080"
        with Server(Path(home), kubeconfig=cluster.kubeconfig("demo"), address=address) as server:
            print("The server runs beside a small stand-in cluster, the context \"demo\". Try\n\n"
                  f"  curl '{server.url}/api/kind/pods?context=demo&table=true'\n\n"
                  f"or open {server.url}/swagger/index.html. Ctrl-C ends both.", flush=True)
            try:
                server.process.wait()
            except KeyboardInterrupt:
                server.process.kill()


if __name__ == "__main__":
    main()
