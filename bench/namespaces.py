"""The objects of the benchmark on a cluster of a kubeconfig: namespaces of its own, removed at the end."""

import contextlib
import json
import secrets
import signal
import subprocess
import time
from concurrent.futures import ThreadPoolExecutor

from answers import running_pod
from harness import TOOLS

LABEL = "veltrane-bench"  # on every namespace that a run makes, for `kubectl delete namespace -l veltrane-bench`
PARALLEL = 8  # kubectl processes that create pods at once


def _pod(number, namespace):
    """A pod as the canned plain list has it, without what the API server, the kubelet and the scheduler add."""
    made = running_pod(number, namespace, "web")
    metadata = made["metadata"]
    spec = {key: value for key, value in made["spec"].items()
            if key not in ("volumes", "priority", "preemptionPolicy", "nodeName")}
    spec["containers"] = [{key: value for key, value in container.items() if key != "volumeMounts"}
                          for container in spec["containers"]]
    return {"apiVersion": "v1", "kind": "Pod", "spec": spec,
            "metadata": {"name": metadata["name"], "namespace": namespace, "labels": metadata["labels"],
                         "annotations": metadata["annotations"]}}


class Kubectl:
    def __init__(self, kubeconfig, context):
        self.command = [str(TOOLS / "kubectl"), f"--kubeconfig={kubeconfig}", f"--context={context}"]

    def __call__(self, *arguments, objects=None):
        """Its standard output; fails with its standard error."""
        text = json.dumps({"apiVersion": "v1", "kind": "List", "items": objects}) if objects is not None else None
        done = subprocess.run([*self.command, *arguments], input=text, capture_output=True, text=True)
        if done.returncode != 0:
            raise RuntimeError(f"kubectl {' '.join(arguments)}: {done.stderr.strip()}")
        return done.stdout


def _until(what, condition, within=300):
    deadline = time.monotonic() + within
    while not condition():
        if time.monotonic() > deadline:
            raise RuntimeError(f"{what} never held")
        time.sleep(0.5)


def _fill(kubectl, namespace, count):
    # Pods are refused until the namespace's service account exists.
    _until(f"the service account of {namespace}",
           lambda: kubectl("get", "serviceaccount", "default", "-n", namespace, "--ignore-not-found", "-o", "name"))
    pods = [_pod(number, namespace) for number in range(count)]
    with ThreadPoolExecutor(PARALLEL) as pool:
        list(pool.map(lambda part: kubectl("create", "-f", "-", "-o", "name", objects=part),
                      [pods[start::PARALLEL] for start in range(min(PARALLEL, count))]))


@contextlib.contextmanager
def namespaces(kubeconfig, context, pods):
    """Yields {name: namespace}, each namespace holding as many pods as `pods` gives for its name, all of them
    Running. The namespaces go at the end, also after a failure or Ctrl-C."""
    kubectl = Kubectl(kubeconfig, context)
    run = f"bench-{secrets.token_hex(3)}"
    made = {name: f"{run}-{name}" for name in pods}
    try:
        kubectl("create", "-f", "-", "-o", "name", objects=[
            {"apiVersion": "v1", "kind": "Namespace", "metadata": {"name": namespace, "labels": {LABEL: run}}}
            for namespace in made.values()])
        for name, namespace in made.items():
            _fill(kubectl, namespace, pods[name])
        for namespace in made.values():
            _until(f"every pod of {namespace} running", lambda: not kubectl(
                "get", "pods", "-n", namespace, "-o", "name", "--field-selector=status.phase!=Running"))
        yield made
    finally:
        signal.signal(signal.SIGINT, signal.SIG_IGN)  # for kubectl too: a second Ctrl-C must not leave them
        kubectl("delete", "namespace", "-l", f"{LABEL}={run}", "--wait=false")
        signal.signal(signal.SIGINT, signal.default_int_handler)
