"""The kinds that the cluster serves, and their discovery documents."""

import time
from dataclasses import dataclass

# The subresources whose objects are not of their parent's kind.
_SUBRESOURCE_TYPES = {"scale": {"group": "autoscaling", "version": "v1", "kind": "Scale"}}


@dataclass
class Kind:
    group: str
    versions: list  # the preferred one first
    plural: str
    kind: str
    namespaced: bool = True
    subresources: tuple = ()
    custom: bool = False
    served_from: float = 0  # by time.monotonic()

    @property
    def qualified(self):
        return f"{self.plural}.{self.group}" if self.group else self.plural

    def api_version(self, version=None):
        return f"{self.group}/{version or self.versions[0]}".lstrip("/")


def _built_in():
    v1, both, rbac = ["v1"], ["v1", "v1beta1"], "rbac.authorization.k8s.io"
    pod_subresources = ("ephemeralcontainers", "exec", "log", "portforward")
    return [
        Kind("", v1, "configmaps", "ConfigMap"),
        Kind("", v1, "endpoints", "Endpoints"),
        Kind("", v1, "events", "Event"),
        Kind("", v1, "limitranges", "LimitRange"),
        Kind("", v1, "namespaces", "Namespace", False),
        Kind("", v1, "nodes", "Node", False),
        Kind("", v1, "persistentvolumeclaims", "PersistentVolumeClaim"),
        Kind("", v1, "persistentvolumes", "PersistentVolume", False),
        Kind("", v1, "pods", "Pod", subresources=pod_subresources),
        Kind("", v1, "replicationcontrollers", "ReplicationController", subresources=("scale",)),
        Kind("", v1, "resourcequotas", "ResourceQuota"),
        Kind("", v1, "secrets", "Secret"),
        Kind("", v1, "serviceaccounts", "ServiceAccount"),
        Kind("", v1, "services", "Service", subresources=("proxy",)),
        Kind("apiregistration.k8s.io", both, "apiservices", "APIService", False),
        Kind("apps", v1, "daemonsets", "DaemonSet"),
        Kind("apps", v1, "deployments", "Deployment", subresources=("scale",)),
        Kind("apps", v1, "replicasets", "ReplicaSet", subresources=("scale",)),
        Kind("apps", v1, "statefulsets", "StatefulSet", subresources=("scale",)),
        Kind("events.k8s.io", both, "events", "Event"),
        Kind("autoscaling", v1, "horizontalpodautoscalers", "HorizontalPodAutoscaler"),
        Kind("batch", v1, "jobs", "Job"),
        Kind("batch", ["v1beta1"], "cronjobs", "CronJob"),
        Kind("networking.k8s.io", v1, "networkpolicies", "NetworkPolicy"),
        Kind("extensions", ["v1beta1"], "ingresses", "Ingress"),
        Kind(rbac, both, "clusterrolebindings", "ClusterRoleBinding", False),
        Kind(rbac, both, "clusterroles", "ClusterRole", False),
        Kind(rbac, both, "rolebindings", "RoleBinding"),
        Kind(rbac, both, "roles", "Role"),
        Kind("storage.k8s.io", both, "storageclasses", "StorageClass", False),
        Kind("apiextensions.k8s.io", both, "customresourcedefinitions", "CustomResourceDefinition", False),
    ]


class Kinds:
    def __init__(self):
        self.all = _built_in()

    def define(self, definition, delay=0):
        """Serves the kind of a CustomResourceDefinition, `delay` seconds from now."""
        spec = definition["spec"]
        versions = [version["name"] for version in spec.get("versions", [])] or [spec["version"]]
        self.undefine(definition)
        self.all.append(Kind(spec["group"], versions, spec["names"]["plural"], spec["names"]["kind"],
                             spec.get("scope") != "Cluster", custom=True, served_from=time.monotonic() + delay))

    def undefine(self, definition):
        self.all = [kind for kind in self.all if kind.qualified != definition["metadata"]["name"]]

    def served(self):
        return [kind for kind in self.all if kind.served_from <= time.monotonic()]

    def of_version(self, group, version):
        return [kind for kind in self.served() if kind.group == group and version in kind.versions]

    def of_object(self, obj):
        """By "kind" and, where the object has one, by the group of its "apiVersion"."""
        group = obj["apiVersion"].rpartition("/")[0] if "apiVersion" in obj else None
        return next(kind for kind in self.all if kind.kind == obj["kind"] and group in (None, kind.group))

    def named(self, plural):
        """By plural, which may be followed by a dot and the group."""
        return next(kind for kind in self.all if plural in (kind.plural, kind.qualified))

    def group_list(self):
        groups = {}
        for kind in self.served():
            for version in kind.versions if kind.group else ():
                groups.setdefault(kind.group, {})[version] = {"groupVersion": kind.api_version(version), "version": version}
        listed = [{"name": name, "versions": [*versions.values()], "preferredVersion": [*versions.values()][0]}
                  for name, versions in groups.items()]
        return {"kind": "APIGroupList", "apiVersion": "v1", "groups": listed}

    def resource_list(self, group, version):
        resources = []
        for kind in self.of_version(group, version):
            entry = {"name": kind.plural, "singularName": "", "namespaced": kind.namespaced, "kind": kind.kind,
                     "verbs": ["create", "delete", "get", "list", "patch", "update", "watch"]}
            resources.append(entry)
            resources += [{**entry, "name": f"{kind.plural}/{name}", "verbs": ["get"], **_SUBRESOURCE_TYPES.get(name, {})}
                          for name in kind.subresources]
        return {"kind": "APIResourceList", "apiVersion": "v1", "groupVersion": f"{group}/{version}".lstrip("/"),
                "resources": resources}
