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


def running_pod(number, namespace, app):
    """A pod as a built-in list carries it: without "kind", and with what a kubelet reports."""
    made = _pod(number, namespace, app)
    del made["kind"]
    made["metadata"]["labels"].update({"app.kubernetes.io/name": app, "app.kubernetes.io/instance": app,
                                       "app.kubernetes.io/version": "1.21.6", "helm.sh/chart": f"{app}-0.4.2"})
    made["metadata"]["annotations"] = {"checksum/config": "9f86d081884c7d65" * 4, "prometheus.io/scrape": "true",
                                       "prometheus.io/port": "8080", "prometheus.io/path": "/metrics"}
    token = {"name": "kube-api-access-x7k2p", "projected": {"defaultMode": 420, "sources": [
        {"serviceAccountToken": {"expirationSeconds": 3607, "path": "token"}},
        {"configMap": {"name": "kube-root-ca.crt", "items": [{"key": "ca.crt", "path": "ca.crt"}]}},
        {"downwardAPI": {"items": [{"path": "namespace", "fieldRef": {"apiVersion": "v1",
                                                                      "fieldPath": "metadata.namespace"}}]}}]}}
    container = made["spec"]["containers"][0]
    container.update(
        ports=[{"name": "http", "containerPort": 8080, "protocol": "TCP"}],
        env=[{"name": "POD_NAME", "valueFrom": {"fieldRef": {"apiVersion": "v1", "fieldPath": "metadata.name"}}},
             {"name": "LOG_LEVEL", "value": "info"}],
        volumeMounts=[{"name": token["name"], "readOnly": True,
                       "mountPath": "/var/run/secrets/kubernetes.io/serviceaccount"}],
        readinessProbe={"httpGet": {"path": "/healthz", "port": 8080, "scheme": "HTTP"}, "timeoutSeconds": 1,
                        "periodSeconds": 10, "successThreshold": 1, "failureThreshold": 3},
        terminationMessagePath="/dev/termination-log", terminationMessagePolicy="File",
        imagePullPolicy="IfNotPresent")
    made["spec"].update(
        volumes=[token], restartPolicy="Always", terminationGracePeriodSeconds=30, dnsPolicy="ClusterFirst",
        serviceAccountName="default", serviceAccount="default", securityContext={}, schedulerName="default-scheduler",
        tolerations=[{"key": f"node.kubernetes.io/{taint}", "operator": "Exists", "effect": "NoExecute",
                      "tolerationSeconds": 300} for taint in ("not-ready", "unreachable")],
        priority=0, enableServiceLinks=True, preemptionPolicy="PreemptLowerPriority")
    address = f"10.42.{number // 250}.{number % 250 + 2}"
    since = "2021-03-04T05:06:09Z"
    condition = {".": {}, "f:lastProbeTime": {}, "f:lastTransitionTime": {}, "f:status": {}, "f:type": {}}
    made["metadata"]["managedFields"][-1]["fieldsV1"] = {"f:status": {
        "f:conditions": {f'k:{{"type":"{kind}"}}': condition for kind in ("ContainersReady", "Initialized", "Ready")},
        "f:containerStatuses": {}, "f:hostIP": {}, "f:phase": {}, "f:podIP": {},
        "f:podIPs": {".": {}, f'k:{{"ip":"{address}"}}': {".": {}, "f:ip": {}}}, "f:startTime": {}}}
    made["status"] = {
        "phase": "Running",
        "conditions": [{"type": kind, "status": "True", "lastProbeTime": None, "lastTransitionTime": since}
                       for kind in ("Initialized", "Ready", "ContainersReady", "PodScheduled")],
        "hostIP": "192.168.1.10", "podIP": address, "podIPs": [{"ip": address}], "startTime": since,
        "containerStatuses": [{"name": "main", "state": {"running": {"startedAt": since}}, "lastState": {},
                               "ready": True, "restartCount": 0, "image": "docker.io/library/nginx:1.21",
                               "imageID": "docker.io/library/nginx@sha256:" + "2f1c" * 16,
                               "containerID": "containerd://" + f"{number:064x}", "started": True}],
        "qosClass": "Burstable"}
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
    plain = {"api/v1/namespaces/plain-2000/pods":
             _list("Pod", "v1", [running_pod(number, "plain-2000", "web") for number in range(2000)])}
    return {"api": {"versions": ["v1"]}, "apis": {"groups": []}, "api/v1": kinds.resource_list("", "v1"),
            **tables, **plain, **_usage("usage-50", 50), **_usage("usage-500", 500)}
