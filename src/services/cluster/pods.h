// The pods behind a workload or a service.
//
// `owners` is one of kube::kDeployments, kStatefulSets, kDaemonSets, kReplicaSets,
// kReplicationControllers, kJobs, kCronJobs and kServices. An owner whose selector is empty has no
// pods, although the API server would answer that selector with all of them.
#pragma once

#include <vector>

#include "kube/client.h"
#include "kube/selector.h"

namespace veltrane::cluster {

// The selector of an owner that has been read. For a cron job it is its pod template's labels.
Result<kube::Selector> PodSelector(kube::Resource owners, JsonView owner);

// Reads the owner and returns its selector.
Result<kube::Selector> GetPodSelector(const Context& context, const kube::Client& client,
                                      kube::Resource owners, std::string_view ns,
                                      std::string_view name);

// The selected pods of every phase, in the server's order, each with the "kind" "Pod". An empty
// selector gives none, and sends nothing.
Result<std::vector<json::object>> ListPods(const Context& context, const kube::Client& client,
                                           std::string_view ns, const kube::Selector& selector);

// Reads the owner and lists its pods.
Result<std::vector<json::object>> ListPodsOf(const Context& context, const kube::Client& client,
                                             kube::Resource owners, std::string_view ns,
                                             std::string_view name);

struct ServiceStatus {
  json::object service;
  // Those of its pods that are running and ready.
  std::vector<json::object> pods;
};

Result<ServiceStatus> GetServiceStatus(const Context& context, const kube::Client& client,
                                       std::string_view ns, std::string_view name);

}  // namespace veltrane::cluster
