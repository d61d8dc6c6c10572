"""The canned answers of the benchmark, shaped and sized like those of a real API server."""

import uuid

from cluster.kinds import Kinds
from cluster.objects import pod, workload
from cluster.tables import table


def _pod(number, namespace, app):
    resources = {"limits": {"cpu": "500m", "memory": "256Mi"}, "requests": {"cpu": "100m", "memory": "128Mi"}}
    made = pod(f"{app}-548b65b8c6-{number:05}", namespace, {"app": app, "pod-template-hash": "548b65b8c6"},
               [{"name": "main", "image": "nginx:1.21", "resources": resources}])
    managed = {f"f:{key}": {} for key in ("dnsPolicy", "enableServiceLinks", "restartPolicy", "schedulerName",
                                          "securityContext", "terminationGracePeriodSeconds", "containers")}
    made["metadata"].update(
        uid=str(uuid.UUID(int=number)), resourceVersion=str(10000 + number), generateName=f"{app}-548b65b8c6-",
        creationTimestamp="2021-03-04T05:06:07Z",
        ownerReferences=[{"apiVersion": "apps/v1", "kind": "ReplicaSet", "name": f"{app}-548b65b8c6",
                          "uid": str(uuid.UUID(int=1)), "controller": True, "blockOwnerDeletion": True}],
        managedFields=[{"manager": manager, "operation": "Update", "apiVersion": "v1", "time": "2021-03-04T05:06:07Z",
                        "fieldsType": "FieldsV1", "fieldsV1": {"f:spec": managed}}
                       for manager in ("kube-controller-manager", "kube-scheduler", "kubelet")])
    return made


def _list(kind, api_version, items):
    return {"kind": f"{kind}List", "apiVersion": api_version, "metadata": {"resourceVersion": "1"}, "items": items}


def _usage(namespace, deployments):
    pods = [_pod(number, namespace, f"app-{number % deployments}") for number in range(10 * deployments)]
    readings = [{"metadata": {"name": p["metadata"]["name"], "namespace": namespace},
                 "containers": [{"name": "main", "usage": {"cpu": "12345678n", "memory": "34567Ki"}}]} for p in pods]
    owners = [workload("Deployment", f"app-{number}", namespace) for number in range(deployments)]
    return {
        f"api/v1/namespaces/{namespace}/pods": _list("Pod", "v1", pods),
        f"apis/apps/v1/namespaces/{namespace}/deployments": _list("Deployment", "apps/v1", owners),
        f"apis/metrics.k8s.io/v1beta1/namespaces/{namespace}/pods": _list("PodMetrics", "metrics.k8s.io/v1beta1", readings),
    }


def answers():
    """Path -> JSON."""
    kinds = Kinds()
    tables = {f"api/v1/namespaces/rows-{rows}/pods":
              table(kinds.named("pods"), [_pod(number, f"rows-{rows}", "web") for number in range(rows)], 1, "Metadata")
              for rows in (20, 5000)}
    return {"api": {"versions": ["v1"]}, "apis": {"groups": []}, "api/v1": kinds.resource_list("", "v1"),
            **tables, **_usage("usage-50", 50), **_usage("usage-500", 500)}
