#include "services/cluster/dashboard.h"

#include "kube/list.h"
#include "kube/request.h"

namespace veltrane::cluster {
namespace {

constexpr kube::Resource kCounted[] = {
    kube::kNodes,
    kube::kServices,
    kube::kPods,
    kube::kSecrets,
    kube::kDeployments,
    kube::kStatefulSets,
    kube::kDaemonSets,
    kube::kJobs,
    kube::kResourceQuotas,
    kube::kLimitRanges,
    kube::kCronJobs,
    kube::kConfigMaps,
    kube::kHorizontalPodAutoscalers,
    kube::kIngresses,
    kube::kNetworkPolicies,
    kube::kPersistentVolumeClaims,
    kube::kServiceAccounts,
    kube::kRoles,
    kube::kRoleBindings,
};

}  // namespace

json::object GetDashboard(const Context& context, const kube::Client& client, std::string_view ns) {
  json::object counts;
  for (const kube::Resource& resource : kCounted) {
    const auto count = kube::CountItems(context, client, kube::Request::List(resource, ns));
    counts[resource.plural] = count ? json::value(*count) : json::value();
  }
  return counts;
}

}  // namespace veltrane::cluster
