// The recent CPU and memory usage of pods, nodes and workloads.
#pragma once

#include "services/metrics/scraper.h"

namespace veltrane::metrics {

struct TimeSeriesResponse {
  std::string timestamp;  // when both lists had been read, in local time
  std::vector<TimeSeriesMetric> cpu;
  std::vector<TimeSeriesMetric> memory;

  static constexpr auto kRecord =
      Record("TimeSeriesResponse",
      Field(&TimeSeriesResponse::timestamp, "Timestamp", "timestamp"),
      Field(&TimeSeriesResponse::cpu, "CPU", "cpu"),
      Field(&TimeSeriesResponse::memory, "Memory", "memory"));
};

// `resource` is one of kube::kPods, kNodes, kDeployments, kStatefulSets, kDaemonSets and kJobs. For
// nodes, `ns` is empty. Each of the two lists reads the cluster for itself.
//
// A workload's series is the sum of the last kSeriesLength points of its pods' series. When the
// scraper has no series at all, no workload has one.
Result<TimeSeriesResponse> ListTimeseriesMetrics(const Context& context, const kube::Client& client,
                                                 kube::Resource resource, std::string_view ns);

}  // namespace veltrane::metrics
