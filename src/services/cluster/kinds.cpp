#include "services/cluster/kinds.h"

namespace veltrane::cluster {
namespace {

using kube::Scope;

struct StandardResource {
  kube::Resource resource;
  std::string_view kind;
  Scope scope = Scope::kNamespaced;
};

constexpr StandardResource kStandardResources[] = {
    {kube::kNodes, "Node", Scope::kCluster},
    {kube::kNamespaces, "Namespace", Scope::kCluster},
    {kube::kPersistentVolumes, "PersistentVolume", Scope::kCluster},
    {kube::kResourceQuotas, "ResourceQuota"},
    {kube::kLimitRanges, "LimitRange"},
    {kube::kPersistentVolumeClaims, "PersistentVolumeClaim"},
    {kube::kPods, "Pod"},
    {kube::kServices, "Service"},
    {kube::kEndpoints, "Endpoints"},
    {kube::kServiceAccounts, "ServiceAccount"},
    {kube::kSecrets, "Secret"},
    {kube::kConfigMaps, "ConfigMap"},
    {kube::kReplicationControllers, "ReplicationController"},
    {kube::kHorizontalPodAutoscalers, "HorizontalPodAutoscaler"},
    {kube::kIngresses, "Ingress"},
    {kube::kDeployments, "Deployment"},
    {kube::kReplicaSets, "ReplicaSet"},
    {kube::kDaemonSets, "DaemonSet"},
    {kube::kStatefulSets, "StatefulSet"},
    {kube::kJobs, "Job"},
    {kube::kCronJobs, "CronJob"},
    {kube::kRoles, "Role"},
    {kube::kRoleBindings, "RoleBinding"},
    {kube::kClusterRoles, "ClusterRole", Scope::kCluster},
    {kube::kClusterRoleBindings, "ClusterRoleBinding", Scope::kCluster},
    {kube::kNetworkPolicies, "NetworkPolicy"},
};

// The plural's row; one without a Kind if it has none.
StandardResource Find(std::string_view plural) {
  for (const auto& row : kStandardResources) {
    if (row.resource.plural == plural) return row;
  }
  return {{"", "v1", plural}};
}

}  // namespace

bool CheckNormalResource(std::string_view plural) { return !Find(plural).kind.empty(); }

bool CheckClusterResource(std::string_view plural) { return Find(plural).scope == Scope::kCluster; }

std::string_view NamespaceFor(std::string_view plural, std::string_view ns) {
  return CheckClusterResource(plural) ? "" : ns;
}

std::string_view FindResourceKind(std::string_view plural) { return Find(plural).kind; }

std::string_view FindResources(std::string_view kind) {
  for (const auto& row : kStandardResources) {
    if (row.kind == kind) return row.resource.plural;
  }
  return "";
}

kube::Resource GetRestClient(std::string_view plural) { return Find(plural).resource; }

}  // namespace veltrane::cluster
