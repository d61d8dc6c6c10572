// Where the API server keeps the objects of a kind.
#pragma once

#include <string>
#include <string_view>

namespace veltrane::kube {

// A group (empty for the core group), a version and a plural. The texts are borrowed.
struct Resource {
  std::string_view group;
  std::string_view version;
  std::string_view plural;

  // The "apiVersion" of its objects, such as "apps/v1" or "v1".
  std::string ApiVersion() const {
    return std::string(group).append(group.empty() ? "" : "/").append(version);
  }
};

// Whether the objects of a kind live in a namespace or in the cluster as a whole.
enum class Scope { kNamespaced, kCluster };

inline constexpr std::string_view kRbacGroup = "rbac.authorization.k8s.io";

inline constexpr Resource kConfigMaps{"", "v1", "configmaps"};
inline constexpr Resource kEndpoints{"", "v1", "endpoints"};
inline constexpr Resource kEvents{"", "v1", "events"};
inline constexpr Resource kLimitRanges{"", "v1", "limitranges"};
inline constexpr Resource kNamespaces{"", "v1", "namespaces"};
inline constexpr Resource kNodes{"", "v1", "nodes"};
inline constexpr Resource kPersistentVolumeClaims{"", "v1", "persistentvolumeclaims"};
inline constexpr Resource kPersistentVolumes{"", "v1", "persistentvolumes"};
inline constexpr Resource kPods{"", "v1", "pods"};
inline constexpr Resource kReplicationControllers{"", "v1", "replicationcontrollers"};
inline constexpr Resource kResourceQuotas{"", "v1", "resourcequotas"};
inline constexpr Resource kSecrets{"", "v1", "secrets"};
inline constexpr Resource kServiceAccounts{"", "v1", "serviceaccounts"};
inline constexpr Resource kServices{"", "v1", "services"};

inline constexpr Resource kDaemonSets{"apps", "v1", "daemonsets"};
inline constexpr Resource kDeployments{"apps", "v1", "deployments"};
inline constexpr Resource kReplicaSets{"apps", "v1", "replicasets"};
inline constexpr Resource kStatefulSets{"apps", "v1", "statefulsets"};

inline constexpr Resource kClusterRoleBindings{kRbacGroup, "v1", "clusterrolebindings"};
inline constexpr Resource kClusterRoles{kRbacGroup, "v1", "clusterroles"};
inline constexpr Resource kRoleBindings{kRbacGroup, "v1", "rolebindings"};
inline constexpr Resource kRoles{kRbacGroup, "v1", "roles"};

inline constexpr Resource kCronJobs{"batch", "v1beta1", "cronjobs"};
inline constexpr Resource kCustomResourceDefinitions{"apiextensions.k8s.io", "v1beta1",
                                                     "customresourcedefinitions"};
inline constexpr Resource kHorizontalPodAutoscalers{"autoscaling", "v1",
                                                    "horizontalpodautoscalers"};
inline constexpr Resource kIngresses{"extensions", "v1beta1", "ingresses"};
inline constexpr Resource kJobs{"batch", "v1", "jobs"};
inline constexpr Resource kNetworkPolicies{"networking.k8s.io", "v1", "networkpolicies"};

}  // namespace veltrane::kube
