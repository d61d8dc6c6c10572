"""Objects made from forms."""

import json
import subprocess

import pytest

from test_connection import kubectl

RBAC = "rbac.authorization.k8s.io"
APP = {"app": "web"}
IMAGE = {"image": "nginx"}
SELECTOR = {"matchLabels": APP}
POD = {"containers": [{"name": "web", "image": "nginx", "resources": {}}]}
TEMPLATE = {"metadata": {"creationTimestamp": None, "labels": APP}, "spec": POD}
JOB = {"template": {**TEMPLATE, "spec": {**POD, "restartPolicy": "Never"}}}
UNUSED_PORTS = {"ports": [{"containerPort": 80}]}

# Kind -> apiVersion, a form (without its name), and the members that follow the metadata, in order.
FORMS = {
    "Deployment": ("apps/v1", {**IMAGE, "ports": [], "env": [], "volumes": []}, {
        "spec": {"replicas": 1, "selector": SELECTOR, "template": TEMPLATE, "strategy": {}}, "status": {}}),
    "StatefulSet": ("apps/v1", IMAGE, {
        "spec": {"replicas": 1, "selector": SELECTOR, "template": TEMPLATE, "serviceName": "", "updateStrategy": {}},
        "status": {"replicas": 0}}),
    "DaemonSet": ("apps/v1", IMAGE, {
        "spec": {"selector": SELECTOR, "template": TEMPLATE, "updateStrategy": {}},
        "status": {"currentNumberScheduled": 0, "numberMisscheduled": 0, "desiredNumberScheduled": 0,
                   "numberReady": 0}}),
    "Pod": ("v1", IMAGE, {"spec": POD, "status": {}}),
    "Job": ("batch/v1", {**IMAGE, **UNUSED_PORTS}, {"spec": JOB, "status": {}}),
    "CronJob": ("batch/v1beta1", {**IMAGE, **UNUSED_PORTS, "schedule": "@daily"}, {
        "spec": {"schedule": "@daily", "jobTemplate": {"metadata": {"creationTimestamp": None}, "spec": JOB}},
        "status": {}}),
    "ReplicaSet": ("apps/v1", {**IMAGE, **UNUSED_PORTS}, {
        "spec": {"replicas": 1, "selector": SELECTOR, "template": TEMPLATE}, "status": {"replicas": 0}}),
    "ReplicationController": ("v1", {**IMAGE, **UNUSED_PORTS}, {
        "spec": {"replicas": 1, "selector": APP, "template": TEMPLATE}, "status": {"replicas": 0}}),
    "ResourceQuota": ("v1", {"hard": [{"key": "requests.cpu", "value": "0.5"}, {"key": "pods", "value": "1"},
                                      {"key": "pods", "value": "10"}, {"key": "requests.storage", "value": "6e0"}]}, {
        "spec": {"hard": {"pods": "10", "requests.cpu": "500m", "requests.storage": "6e0"}}, "status": {}}),
    "LimitRange": ("v1", {"specPodMemoryMax": "1024Mi", "specPodCpuDefault": "never read"}, {
        "spec": {"limits": [{"type": "Pod", "max": {"memory": "1Gi"}}, {"type": "Container"}]}}),
    "ConfigMap": ("v1", {"specData": {"b": "two\nlines", "a": ""}}, {"data": {"a": "", "b": "two\nlines"}}),
    "Secret": ("v1", {"data": [{"key": "b", "value": "YQ=="}, {"key": "a"}, {"key": "b", "value": "AP\r\n8="}]}, {
        "data": {"a": "", "b": "AP8="}}),
    "Service": ("v1", {"type": "Anything", "externalName": "example.com", "ports": [
        {"name": "http", "protocol": "UDP", "port": 80, "targetPort": 8080, "nodePort": 30080}, {}]}, {
        "spec": {"ports": [{"name": "http", "protocol": "UDP", "port": 80, "targetPort": 8080, "nodePort": 30080},
                           {"port": 0, "targetPort": 0}],
                 "selector": APP, "type": "Anything", "externalName": "example.com"},
        "status": {"loadBalancer": {}}}),
    "Ingress": ("extensions/v1beta1", {"host": "h", "paths": [{"path": "/a", "serviceName": "s", "servicePort": 80}, {}]}, {
        "spec": {"rules": [
            {"host": "h", "http": {"paths": [{"path": "/a", "backend": {"serviceName": "s", "servicePort": 80}}]}},
            {"host": "h", "http": {"paths": [{"backend": {"servicePort": 0}}]}}]},
        "status": {"loadBalancer": {}}}),
    "HorizontalPodAutoscaler": ("autoscaling/v1", {"max": 5, "cpuPercentage": 80}, {
        "spec": {"scaleTargetRef": {"kind": "Deployment", "name": "web", "apiVersion": "apps/v1"},
                 "minReplicas": 0, "maxReplicas": 5, "targetCPUUtilizationPercentage": 80},
        "status": {"currentReplicas": 0, "desiredReplicas": 0}}),
    "PersistentVolumeClaim": ("v1", {"capacityStorage": "1.5Gi"}, {
        "spec": {"accessModes": ["ReadWriteOnce"], "resources": {"requests": {"storage": "1536Mi"}}}, "status": {}}),
    "PersistentVolume": ("v1", {"capacityStorage": "1Gi", "hostPath": "/mnt"}, {
        "spec": {"capacity": {"storage": "1Gi"}, "hostPath": {"path": "/mnt"}, "accessModes": ["ReadWriteOnce"]},
        "status": {}}),
    "Role": (f"{RBAC}/v1", {"rules": [{"group": "apps", "resources": ["b", "a/log"], "verbs": ["list", "get"]},
                                      {"resources": [], "verbs": []}, {}]}, {
        "rules": [{"verbs": ["list", "get"], "apiGroups": ["apps"], "resources": ["b", "a/log"]},
                  {"verbs": [], "apiGroups": [""]}, {"verbs": None, "apiGroups": [""]}]}),
    "ClusterRole": (f"{RBAC}/v1", {"rules": []}, {"rules": []}),
    "RoleBinding": (f"{RBAC}/v1", {"roleRef": {"kind": "ClusterRole", "name": "view"},
                                   "subjects": [{"kind": "User", "name": "ann"}, {}]}, {
        "subjects": [{"kind": "User", "name": "ann"}, {"kind": "", "name": ""}],
        "roleRef": {"apiGroup": RBAC, "kind": "ClusterRole", "name": "view"}}),
    "ClusterRoleBinding": (f"{RBAC}/v1", {"roleRef": {"name": "view"}, "subjects": []}, {
        "roleRef": {"apiGroup": RBAC, "kind": "", "name": "view"}}),
    "ServiceAccount": ("v1", {}, {}),
}


# Kind -> where it is created under "/api", the word of its answers and log lines, and what sets it
# apart: "preview" if a preview sends nothing, "labels" if its object carries the label "app".
SHOP = "/namespaces/shop"
ROWS = {
    "Deployment": (f"{SHOP}/deployments", "deployment", "preview labels"),
    "StatefulSet": (f"{SHOP}/statefulsets", "statefulset", "preview labels"),
    "DaemonSet": (f"{SHOP}/daemonsets", "daemonset", "preview labels"),
    "Pod": (f"{SHOP}/pods", "pod", "preview labels"),
    "Job": (f"{SHOP}/jobs", "job", "preview labels"),
    "CronJob": (f"{SHOP}/cronjobs", "cronjob", "preview labels"),
    "ReplicaSet": (f"{SHOP}/replicasets", "replicaset", "labels"),
    "ReplicationController": (f"{SHOP}/replicationcontrollers", "replicationcontroller", "labels"),
    "ResourceQuota": (f"{SHOP}/resourcequotas", "resourcequota", "preview labels"),
    "LimitRange": (f"{SHOP}/limitranges", "limitrange", "preview labels"),
    "ConfigMap": (f"{SHOP}/configmaps", "configmap", "preview labels"),
    "Secret": (f"{SHOP}/secrets", "secret", "preview labels"),
    "Service": (f"{SHOP}/services", "service", "preview labels"),
    "Ingress": (f"{SHOP}/ingresses", "ingress", "preview labels"),
    "HorizontalPodAutoscaler": (f"{SHOP}/horizontalpodautoscalers", "horizontalpodautoscaler", "preview labels"),
    "PersistentVolumeClaim": (f"{SHOP}/persistentvolumeclaims", "persistentvolumeclaims", "preview labels"),
    "PersistentVolume": ("/persistentvolumes", "persistentvolumes", "preview labels"),
    "Role": (f"{SHOP}/roles", "role", "preview"),
    "ClusterRole": ("/clusterroles", "clusterrole", "preview"),
    "RoleBinding": (f"{SHOP}/rolebindings", "rolebinding", "preview"),
    "ClusterRoleBinding": ("/clusterrolebindings", "clusterrolebinding", "preview"),
    "ServiceAccount": (f"{SHOP}/serviceaccounts", "serviceaccount", "preview"),
}
assert set(ROWS) == set(FORMS)


def path_of(kind):
    return ROWS[kind][0]


def word_of(kind):
    return ROWS[kind][1]


def has_preview(kind):
    return "preview" in ROWS[kind][2].split()


def labels_of(kind, name):
    return {"labels": {"app": name}} if "labels" in ROWS[kind][2].split() else {}


def submit(server, kind, form, **query):
    return server.post("/api" + path_of(kind), {"name": "web", **form}, **query)


def compact(value):
    return json.dumps(value, separators=(",", ":"))


@pytest.mark.parametrize("kind", FORMS)
def test_a_form_is_previewed_and_created(server, cluster, kind):
    version, form, members = FORMS[kind]
    metadata = {"name": "web", "creationTimestamp": None, **labels_of(kind, "web")}
    built = compact({"kind": kind, "apiVersion": version, "metadata": metadata, **members})
    if has_preview(kind):
        assert submit(server, kind, form, preview=True).text == built
        assert cluster.requests == []

    created = submit(server, kind, form, namespace="elsewhere", preview=not has_preview(kind)).ok()
    (request,) = cluster.requests
    root = "/api/v1" if version == "v1" else f"/apis/{version}"
    assert (request.method, request.target, compact(request.json)) == ("POST", root + path_of(kind), built)
    assert created == cluster.get(path_of(kind).split("/")[-1], "web", "shop")

    entry = server.logged(f"{word_of(kind)} created", context="test", name="web")
    assert entry.get("preview") == ("true" if has_preview(kind) else None)
    assert entry.get("namespace") == ("shop" if "shop" in path_of(kind) else None)
    assert submit(server, kind, form).error(500, f"cannot create {word_of(kind)}").endswith('"web" already exists')


# What the types of Kubernetes write for a form with next to nothing in it: members that are written
# even when empty ("status", "resources", zeros, "creationTimestamp": null), and no others.
BARE_POD = {"containers": [{"name": "x", "image": "i", "resources": {}}]}
BARE_TEMPLATE = {"metadata": {"creationTimestamp": None, "labels": {"app": "x"}}, "spec": BARE_POD}
BARE_JOB = {"template": {**BARE_TEMPLATE, "spec": {**BARE_POD, "restartPolicy": "Never"}}}
BARE_WORKLOAD = {"replicas": 1, "selector": {"matchLabels": {"app": "x"}}, "template": BARE_TEMPLATE}
BARE = {
    "Deployment": ({"image": "i"}, {"spec": {**BARE_WORKLOAD, "strategy": {}}, "status": {}}),
    "StatefulSet": ({"image": "i"}, {
        "spec": {**BARE_WORKLOAD, "serviceName": "", "updateStrategy": {}}, "status": {"replicas": 0}}),
    "DaemonSet": ({"image": "i"}, {
        "spec": {"selector": BARE_WORKLOAD["selector"], "template": BARE_TEMPLATE, "updateStrategy": {}},
        "status": {"currentNumberScheduled": 0, "numberMisscheduled": 0, "desiredNumberScheduled": 0,
                   "numberReady": 0}}),
    "Pod": ({"image": "i", "ports": [{}], "env": [{}, {"type": "ConfigMap"}, {"type": "Secret"}],
             "volumes": [{"type": "Pvc"}, {"type": "Secret"}, {"type": "ConfigMap"}]}, {
        "spec": {
            "volumes": [{"name": "", "persistentVolumeClaim": {"claimName": ""}}, {"name": "", "secret": {}},
                        {"name": "", "configMap": {}}],
            "containers": [{
                "name": "x", "image": "i", "ports": [{"containerPort": 0}],
                "env": [{"name": ""}, {"name": "", "valueFrom": {"configMapKeyRef": {"key": ""}}},
                        {"name": "", "valueFrom": {"secretKeyRef": {"key": ""}}}],
                "resources": {}, "volumeMounts": [{"name": "", "mountPath": ""}] * 3}]},
        "status": {}}),
    "Job": ({"image": "i"}, {"spec": BARE_JOB, "status": {}}),
    "CronJob": ({"image": "i", "schedule": "s"}, {
        "spec": {"schedule": "s", "jobTemplate": {"metadata": {"creationTimestamp": None}, "spec": BARE_JOB}},
        "status": {}}),
    "ResourceQuota": ({}, {"spec": {}, "status": {}}),
    "LimitRange": ({}, {"spec": {"limits": [{"type": "Pod"}, {"type": "Container"}]}}),
    "ConfigMap": ({}, {}),
    "Secret": ({"data": [{}]}, {"data": {"": ""}}),
    "Service": ({"type": "t", "ports": [{}]}, {
        "spec": {"ports": [{"port": 0, "targetPort": 0}], "selector": {"app": "x"}, "type": "t"},
        "status": {"loadBalancer": {}}}),
    "Ingress": ({"host": "h", "paths": [{}]}, {
        "spec": {"rules": [{"host": "h", "http": {"paths": [{"backend": {"servicePort": 0}}]}}]},
        "status": {"loadBalancer": {}}}),
    "HorizontalPodAutoscaler": ({}, {
        "spec": {"scaleTargetRef": {"kind": "Deployment", "name": "x", "apiVersion": "apps/v1"},
                 "minReplicas": 0, "maxReplicas": 0, "targetCPUUtilizationPercentage": 0},
        "status": {"currentReplicas": 0, "desiredReplicas": 0}}),
    "PersistentVolumeClaim": ({"capacityStorage": "0"}, {
        "spec": {"accessModes": ["ReadWriteOnce"], "resources": {"requests": {"storage": "0"}}}, "status": {}}),
    "PersistentVolume": ({"capacityStorage": "0", "hostPath": "/"}, {
        "spec": {"capacity": {"storage": "0"}, "hostPath": {"path": "/"}, "accessModes": ["ReadWriteOnce"]},
        "status": {}}),
    "Role": ({"rules": [{}]}, {"rules": [{"verbs": None, "apiGroups": [""]}]}),
    "ClusterRole": ({"rules": []}, {"rules": []}),
    "RoleBinding": ({"roleRef": {"name": "r"}, "subjects": [{}]}, {
        "subjects": [{"kind": "", "name": ""}], "roleRef": {"apiGroup": RBAC, "kind": "", "name": "r"}}),
    "ClusterRoleBinding": ({"roleRef": {"name": "r"}, "subjects": []}, {
        "roleRef": {"apiGroup": RBAC, "kind": "", "name": "r"}}),
    "ServiceAccount": ({}, {}),
}


def test_a_bare_form_writes_the_empty_members_of_its_kind(server, cluster):
    assert set(BARE) == {kind for kind in FORMS if has_preview(kind)}
    for kind, (form, members) in BARE.items():
        version = FORMS[kind][0]
        metadata = {"name": "x", "creationTimestamp": None, **labels_of(kind, "x")}
        built = server.post("/api" + path_of(kind), {"name": "x", **form}, preview=True).text
        assert built == compact({"kind": kind, "apiVersion": version, "metadata": metadata, **members}), kind
    assert cluster.requests == []


@pytest.mark.parametrize("kind, form, arguments", [
    ("Deployment", {"image": "web"}, ["deployment", "web", "--image=web"]),
    ("Service", {"type": "ClusterIP", "ports": [{"name": "80-8080", "protocol": "TCP", "port": 80, "targetPort": 8080}]},
     ["service", "clusterip", "web", "--tcp=80:8080"]),
    ("Role", {"rules": [{"resources": ["pods", "pods/log"], "verbs": ["get", "list"]}]},
     ["role", "web", "--verb=get,list", "--resource=pods,pods/log"]),
    ("ClusterRole", {"rules": [{"group": "apps", "resources": ["deployments"], "verbs": ["get"]}]},
     ["clusterrole", "web", "--verb=get", "--resource=deployments.apps"]),
    ("ServiceAccount", {}, ["serviceaccount", "web"]),
])
def test_a_preview_is_what_kubectl_writes_for_the_same_object(server, kind, form, arguments):
    written = subprocess.check_output(kubectl(server, "create", *arguments, "--dry-run=client", "-o", "json"), text=True)
    assert submit(server, kind, form, preview=True).text == compact(json.loads(written))


def test_empty_lists_are_left_out(server):
    for kind, form, spec in [
        ("ResourceQuota", {}, {}),
        ("ConfigMap", {"specData": {}}, None),
        ("Secret", {"data": None}, None),
        ("Service", {"type": "ClusterIP"}, {"selector": APP, "type": "ClusterIP"}),
        ("Ingress", {"host": "h", "paths": []}, {}),
    ]:
        built = submit(server, kind, form, preview=True).ok()
        assert (built.get("spec"), "data" in built) == (spec, False)


def test_ports_environment_and_volumes(server):
    everything = {"value": "x", "valueFrom": {"configMapKeyRef": {"name": "c", "key": "ck"}, "secretKeyRef": {}}}
    volume = {"claimName": "claim", "secretName": "secret", "configMapName": "map", "readOnly": True}
    form = {
        "IMAGE": "nginx",
        "ports": [{"name": "http", "containerPort": 80, "protocol": "TCP"}, {}],
        "env": [{"type": t, "name": t, **everything} for t in ("Text", "text", "ConfigMap", "Secret")],
        "volumes": [{"type": t, "name": t, "mountPath": "/" + t, **volume} for t in ("Pvc", "pvc", "Secret", "ConfigMap")],
    }
    spec = submit(server, "Pod", form, preview=True).ok()["spec"]
    assert compact(spec) == compact({
        "volumes": [{"name": "Pvc", "persistentVolumeClaim": {"claimName": "claim"}},
                    {"name": "Secret", "secret": {"secretName": "secret"}},
                    {"name": "ConfigMap", "configMap": {"name": "map"}}],
        "containers": [{
            "name": "web",
            "image": "nginx",
            "ports": [{"name": "http", "containerPort": 80, "protocol": "TCP"}, {"containerPort": 0}],
            "env": [{"name": "Text", "value": "x"},
                    {"name": "text"},
                    {"name": "ConfigMap", "valueFrom": {"configMapKeyRef": {"name": "c", "key": "ck"}}},
                    {"name": "Secret", "valueFrom": {"secretKeyRef": {"key": ""}}}],
            "resources": {},
            "volumeMounts": [{"name": "Pvc", "readOnly": True, "mountPath": "/Pvc"},
                             {"name": "Secret", "mountPath": "/Secret"},
                             {"name": "ConfigMap", "mountPath": "/ConfigMap"}]}]})
    for kind in ("Deployment", "StatefulSet", "DaemonSet"):
        assert submit(server, kind, form, preview=True).ok()["spec"]["template"]["spec"] == spec


def test_every_limit_finds_its_place(server):
    form, limits = {}, []
    for owner, bounds in [("Pod", ["max", "min"]),
                          ("Container", ["max", "min", "default", "defaultRequest", "maxLimitRequestRatio"])]:
        limits.append({"type": owner})
        for bound in bounds:
            for resource in ("cpu", "memory"):
                amount = str(len(form) + 1)
                form[f"spec{owner}{resource.title()}{bound[0].upper()}{bound[1:]}"] = amount
                limits[-1].setdefault(bound, {})[resource] = amount
    assert compact(submit(server, "LimitRange", form, preview=True).ok()["spec"]["limits"]) == compact(limits)


def test_texts_that_do_not_parse(server, cluster):
    no_quantity = "quantities must match the regular expression '^([+-]?[0-9.]+)([eEinumkKMGTP]*[-+]?[0-9]*)$'"
    bad_suffix = "unable to parse quantity's suffix"
    for kind, form, message in [
        ("ResourceQuota", {"hard": [{"key": "pods"}, {"key": "pods", "value": "1K"}]}, no_quantity),
        ("LimitRange", {"specContainerCpuMin": "abc", "specPodCpuMax": "abc", "specPodMemoryMin": "1K"}, bad_suffix),
        ("PersistentVolumeClaim", {"capacityStorage": "lots"}, no_quantity),
        ("PersistentVolume", {"capacityStorage": "1ki", "hostPath": "/mnt"}, bad_suffix),
        ("Secret", {"data": [{"key": "a", "value": "a-bc"}]}, "illegal base64 data at input byte 1"),
    ]:
        for preview in (True, False):
            assert submit(server, kind, form, preview=preview).error(500, f"cannot create {word_of(kind)}") == message
    assert cluster.requests == []


def test_forms_that_do_not_bind(server, cluster):
    for kind, fields in [
        ("Deployment", ["Image", "Name"]),
        ("CronJob", ["Image", "Name", "Schedule"]),
        ("Service", ["Name", "Type"]),
        ("Ingress", ["Host", "Name"]),
        ("PersistentVolume", ["CapacityStorage", "HostPath", "Name"]),
        ("ClusterRole", ["Name", "Rules"]),
        ("ClusterRoleBinding", ["Name", "RoleRef.Name", "Subjects"]),
    ]:
        assert submit(server, kind, {"name": ""}).error(400, "model validation error").splitlines() == [
            f"Key: '{kind}.{field}' Error:Field validation for '{field.split('.')[-1]}' failed on the 'required' tag"
            for field in fields]

    for kind, form in [
        ("Pod", {**IMAGE, "ports": [{"containerPort": 2**32 + 80}]}),
        ("Service", {"type": "ClusterIP", "ports": [{"port": "http"}]}),
        ("HorizontalPodAutoscaler", {"max": 1.5}),
        ("HorizontalPodAutoscaler", {"min": 2**31}),
        ("Role", {"rules": [{"verbs": ["get", None]}]}),
        ("ConfigMap", {"specData": {"a": 1}}),
        ("Secret", {"data": [None]}),
    ]:
        submit(server, kind, form).error(400, "model validation error")

    submit(server, "ReplicaSet", IMAGE, preview="yes").error(400, "model validation error")
    assert "QueryParams.Context" in submit(server, "Pod", {}, context=None).error(400, "model validation error")
    submit(server, "Pod", IMAGE, context="x", preview=True).error(500, "cannot connect to kubernetes")
    assert cluster.requests == []


def test_the_api_document_describes_the_forms(server):
    document = server.get("/swagger/doc.json").ok()
    for kind in FORMS:
        operation = document["paths"][path_of(kind).replace("shop", "{namespace}")]["post"]
        assert operation["parameters"][-1]["schema"] == {"$ref": f"#/definitions/models.{kind}"}
    assert document["definitions"]["models.RoleRef"]["properties"]["kind"]["enum"] == ["Role", "ClusterRole"]
