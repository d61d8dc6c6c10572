// What nodes offer, against what the containers on them request and are limited to. The figures
// come from the objects alone: nothing is measured.
#pragma once

#include "base/record.h"
#include "kube/client.h"

namespace veltrane::cluster {

struct RequestsAndLimitsMetrics {
  int64_t total = 0;  // the capacity, not the allocatable amount
  int64_t requests = 0;
  int64_t limits = 0;

  static constexpr auto kRecord = Record("RequestsAndLimitsMetrics",
      Field(&RequestsAndLimitsMetrics::total, "Total", "total").Required(),
      Field(&RequestsAndLimitsMetrics::requests, "Requests", "requests").Required(),
      Field(&RequestsAndLimitsMetrics::limits, "Limits", "limits").Required());
};

struct MetricsNode {
  RequestsAndLimitsMetrics cpu;     // in millicores
  RequestsAndLimitsMetrics memory;  // in millions of bytes

  static constexpr auto kRecord =
      Record("MetricsNode",
      Field(&MetricsNode::cpu, "CPU", "cpu").Required(),
      Field(&MetricsNode::memory, "Memory", "memory").Required());
};

// Each figure is summed exactly and rounded up once. Pods that have ended and init containers do
// not count.
Result<MetricsNode> GetMetricsNode(const Context& context, const kube::Client& client,
                                   std::string_view name);

// The sums of every node's rounded figures. The first failure is the result.
Result<MetricsNode> GetMetricsNodes(const Context& context, const kube::Client& client);

}  // namespace veltrane::cluster
