// Where the API server keeps the objects of a kind, and what the kind is called.
#pragma once

#include <string>
#include <string_view>

namespace veltrane::kube {

// Whether the objects of a kind live in a namespace or in the cluster as a whole.
enum class Scope { kNamespaced, kCluster };

// A group (empty for the core group), a version and a plural, and the "kind" of the objects with
// their scope. Each kind below is stated here alone. A resource known only by its plural, such as
// a custom resource, has no kind, and its scope is left at namespaced, so that a request names
// whatever namespace it is given: discovery tells its caller the truth about it. The texts are
// borrowed.
struct Resource {
  std::string_view group;
  std::string_view version;
  std::string_view plural;
  std::string_view kind;
  Scope scope = Scope::kNamespaced;

  // The "apiVersion" of its objects, such as "apps/v1" or "v1".
  std::string ApiVersion() const {
    return std::string(group).append(group.empty() ? "" : "/").append(version);
  }

  // The namespace that its objects are found in when `ns` is asked for: none for a resource of
  // the whole cluster, whatever `ns` is.
  std::string_view InScope(std::string_view ns) const { return scope == Scope::kCluster ? "" : ns; }
};

inline constexpr std::string_view kRbacGroup = "rbac.authorization.k8s.io";

inline constexpr Resource kConfigMaps{"", "v1", "configmaps", "ConfigMap"};
// The kind of "endpoints" is the plural too.
inline constexpr Resource kEndpoints{"", "v1", "endpoints", "Endpoints"};
inline constexpr Resource kEvents{"", "v1", "events", "Event"};
inline constexpr Resource kLimitRanges{"", "v1", "limitranges", "LimitRange"};
inline constexpr Resource kNamespaces{"", "v1", "namespaces", "Namespace", Scope::kCluster};
inline constexpr Resource kNodes{"", "v1", "nodes", "Node", Scope::kCluster};
inline constexpr Resource kPersistentVolumeClaims{"", "v1", "persistentvolumeclaims",
                                                  "PersistentVolumeClaim"};
inline constexpr Resource kPersistentVolumes{"", "v1", "persistentvolumes", "PersistentVolume",
                                             Scope::kCluster};
inline constexpr Resource kPods{"", "v1", "pods", "Pod"};
inline constexpr Resource kReplicationControllers{"", "v1", "replicationcontrollers",
                                                  "ReplicationController"};
inline constexpr Resource kResourceQuotas{"", "v1", "resourcequotas", "ResourceQuota"};
inline constexpr Resource kSecrets{"", "v1", "secrets", "Secret"};
inline constexpr Resource kServiceAccounts{"", "v1", "serviceaccounts", "ServiceAccount"};
inline constexpr Resource kServices{"", "v1", "services", "Service"};

inline constexpr Resource kDaemonSets{"apps", "v1", "daemonsets", "DaemonSet"};
inline constexpr Resource kDeployments{"apps", "v1", "deployments", "Deployment"};
inline constexpr Resource kReplicaSets{"apps", "v1", "replicasets", "ReplicaSet"};
inline constexpr Resource kStatefulSets{"apps", "v1", "statefulsets", "StatefulSet"};

inline constexpr Resource kClusterRoleBindings{kRbacGroup, "v1", "clusterrolebindings",
                                               "ClusterRoleBinding", Scope::kCluster};
inline constexpr Resource kClusterRoles{kRbacGroup, "v1", "clusterroles", "ClusterRole",
                                        Scope::kCluster};
inline constexpr Resource kRoleBindings{kRbacGroup, "v1", "rolebindings", "RoleBinding"};
inline constexpr Resource kRoles{kRbacGroup, "v1", "roles", "Role"};

// Fixed at the version that clients know, which clusters serve no longer from 1.25 on.
inline constexpr Resource kCronJobs{"batch", "v1beta1", "cronjobs", "CronJob"};
// Fixed at the version that clients know, which clusters serve no longer from 1.22 on.
inline constexpr Resource kCustomResourceDefinitions{"apiextensions.k8s.io", "v1beta1",
                                                     "customresourcedefinitions",
                                                     "CustomResourceDefinition", Scope::kCluster};
inline constexpr Resource kHorizontalPodAutoscalers{"autoscaling", "v1", "horizontalpodautoscalers",
                                                    "HorizontalPodAutoscaler"};
// Fixed at the version that clients know, which clusters serve no longer from 1.22 on.
inline constexpr Resource kIngresses{"extensions", "v1beta1", "ingresses", "Ingress"};
inline constexpr Resource kJobs{"batch", "v1", "jobs", "Job"};
inline constexpr Resource kNetworkPolicies{"networking.k8s.io", "v1", "networkpolicies",
                                           "NetworkPolicy"};

}  // namespace veltrane::kube
