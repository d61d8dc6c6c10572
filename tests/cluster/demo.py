"""The cluster with a few objects and the server beside it, whose log it shows. scripts/demo runs this.

The server runs with the shipped configuration, as scripts/run starts it, in a home folder that is
removed at the end, and with the preferences that the front end would have left there.
"""

import json
import shutil
import signal
import sys
import tempfile
import time
from pathlib import Path

from harness import ROOT, Ended, Server, log_fields

from . import Cluster
from .objects import obj, pod, workload

PREFERENCES = {"kubeconfig": "~/.kube/config", "showContainerNames": True, "defaultShell": "sh",
               "disableMetricsColumns": False, "lightTheme": False}


def populate(cluster):
    capacity = {"capacity": {"cpu": "4", "memory": "16Gi"}}
    cluster.add(obj("Namespace", "default"), obj("Node", "node-1", status=capacity))
    for app, replicas in {"web": 2, "api": 1}.items():
        labels = {"app": app}
        cluster.add(workload("Deployment", app, replicas=replicas),
                    obj("Service", app, spec={"selector": labels, "ports": [{"port": 80}]}),
                    *(pod(f"{app}-{number}", labels=labels) for number in range(1, replicas + 1)))


def prepare(home):
    """The shipped configuration and the preferences, in the folders where the server looks."""
    (home / "config").mkdir()
    shutil.copy(ROOT / "config/config.yaml", home / "config")
    (home / ".veltrane").mkdir()
    (home / ".veltrane/preferences.json").write_text(json.dumps(PREFERENCES))


def why(ended):
    """One line on why the server ended before it listened."""
    errors = [entry for entry in map(log_fields, ended.log.splitlines()) if entry.get("level") in ("error", "fatal")]
    if errors and errors[-1].get("msg") == "cannot listen":
        return (f"cannot listen on {errors[-1]['address']}: {errors[-1]['error']} "
                "(scripts/demo ADDRESS takes another, such as localhost:9000)")
    return "the server ended before it listened: " + (ended.log.strip().splitlines() or ["no log"])[-1]


def follow(server, log):
    """Copies the server's log to standard error as it grows, until the server ends."""
    while server.process.poll() is None:
        if not copy(log):
            time.sleep(0.1)
    return server.process.returncode


def copy(log):
    """Copies what the log has gained, and tells whether that was anything."""
    text = log.read()
    sys.stderr.write(text)
    sys.stderr.flush()
    return bool(text)


def main():
    # A terminal that closes, or a kill, ends the demo as Ctrl-C does: the server goes with it.
    for ending in (signal.SIGTERM, signal.SIGHUP):
        signal.signal(ending, lambda *_: sys.exit())
    address = sys.argv[1] if len(sys.argv) > 1 else "localhost:8080"
    with tempfile.TemporaryDirectory() as folder, Cluster() as cluster:
        home = Path(folder)
        populate(cluster)
        prepare(home)
        # Empty, the harness's own settings give way to the shipped file's.
        settings = {"log.level": "", "settings.path": ""}
        try:
            server = Server(home, settings, kubeconfig=cluster.kubeconfig("demo"), address=address, detached=True)
        except Ended as ended:
            sys.exit(f"scripts/demo: {why(ended)}")
        with server.log_path.open(errors="replace") as log:
            try:
                print("The server runs beside a small stand-in cluster, the context \"demo\". Try\n\n"
                      f"  curl '{server.url}/api/kind/pods?context=demo&table=true'\n\n"
                      f"or open {server.url}/swagger/index.html. Its log follows, with the request log's\n"
                      "line for each request. Ctrl-C ends both.\n", flush=True)
                status = follow(server, log)
                how = f"was ended by signal {-status}" if status < 0 else f"ended with status {status}"
                sys.exit(f"scripts/demo: the server {how}")
            except KeyboardInterrupt:
                pass
            finally:
                server.process.kill()
                server.process.wait()
                copy(log)


if __name__ == "__main__":
    main()
