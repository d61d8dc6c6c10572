#include "services/cluster/kinds.h"

#include <algorithm>

namespace veltrane::cluster {
namespace {

// Each brings its Kind and its scope.
constexpr kube::Resource kStandardResources[] = {
    kube::kNodes,
    kube::kNamespaces,
    kube::kPersistentVolumes,
    kube::kResourceQuotas,
    kube::kLimitRanges,
    kube::kPersistentVolumeClaims,
    kube::kPods,
    kube::kServices,
    kube::kEndpoints,
    kube::kServiceAccounts,
    kube::kSecrets,
    kube::kConfigMaps,
    kube::kReplicationControllers,
    kube::kHorizontalPodAutoscalers,
    kube::kIngresses,
    kube::kDeployments,
    kube::kReplicaSets,
    kube::kDaemonSets,
    kube::kStatefulSets,
    kube::kJobs,
    kube::kCronJobs,
    kube::kRoles,
    kube::kRoleBindings,
    kube::kClusterRoles,
    kube::kClusterRoleBindings,
    kube::kNetworkPolicies,
};

// A standard resource is told from any other by its Kind.
constexpr bool HasKind(const kube::Resource& resource) { return !resource.kind.empty(); }
static_assert(std::ranges::all_of(kStandardResources, HasKind),
              "every standard resource states its kind");

// The plural's resource; one without a Kind if it is not standard.
kube::Resource Find(std::string_view plural) {
  for (const auto& row : kStandardResources) {
    if (row.plural == plural) return row;
  }
  return {"", "v1", plural};
}

}  // namespace

bool CheckNormalResource(std::string_view plural) { return !Find(plural).kind.empty(); }

std::string_view FindResourceKind(std::string_view plural) { return Find(plural).kind; }

std::string_view FindResources(std::string_view kind) {
  for (const auto& row : kStandardResources) {
    if (row.kind == kind) return row.plural;
  }
  return "";
}

kube::Resource GetRestClient(std::string_view plural) { return Find(plural); }

}  // namespace veltrane::cluster
