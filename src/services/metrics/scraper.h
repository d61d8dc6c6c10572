// The metrics scraper: a service in the cluster that remembers the last few readings of every pod
// and node. It is reached through the API server's service proxy, as the caller.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "base/record.h"
#include "kube/client.h"

namespace veltrane::metrics {

enum class Measure { kCpu, kMemory };

inline constexpr size_t kSeriesLength = 16;

struct TimeSeriesMetric {
  // Oldest first, in the scraper's units. Zeros in front make it at least kSeriesLength long.
  std::vector<int64_t> metric_points;
  std::string name;
  std::string ns;

  static constexpr auto kRecord = Record("TimeSeriesMetric",
      Field(&TimeSeriesMetric::metric_points, "MetricPoints", "metricPoints"),
      Field(&TimeSeriesMetric::name, "Name", "name"),
      Field(&TimeSeriesMetric::ns, "Namespace", "namespace"));
};

// Each is one request for all `names`, and gives the series in the scraper's order. Only the
// request can fail: what cannot be read in the answer gives fewer series, or none.
Result<std::vector<TimeSeriesMetric>> ScrapePods(const Context& context, const kube::Client& client,
                                                 std::string_view ns,
                                                 std::span<const std::string> names,
                                                 Measure measure);
Result<std::vector<TimeSeriesMetric>> ScrapeNodes(const Context& context,
                                                  const kube::Client& client,
                                                  std::span<const std::string> names,
                                                  Measure measure);

}  // namespace veltrane::metrics
