// What pods and workloads use of their limits, and nodes of their capacity.
//
// `resource` is one of kube::kPods, kNodes, kDeployments, kStatefulSets, kDaemonSets and kJobs. For
// nodes, `ns` is empty.
#pragma once

#include <vector>

#include "kube/client.h"
#include "services/metrics/usage_figures.h"

namespace veltrane::metrics {

// Fails for a pod or a node that has not been measured yet. Such a pod of a workload adds its
// limits to the total and nothing to the usage.
Result<UsageMetric> GetUseMetric(const Context& context, const kube::Client& client,
                                 kube::Resource resource, std::string_view ns,
                                 std::string_view name);

// Every object of the namespace, or of all, in the server's order, but for those whose figures
// cannot be formed. It takes two reads of the cluster, and three for workloads, however many
// objects there are. Here the pods of a stateful set are those with its pod template's labels.
Result<std::vector<UsageMetric>> ListUseMetrics(const Context& context, const kube::Client& client,
                                                kube::Resource resource, std::string_view ns);

}  // namespace veltrane::metrics
