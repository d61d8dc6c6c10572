/*
 * Lists the objects of a kind and asks the scraper for their series, once per measure. Pods and
 * nodes have series of their own. For workloads, the pods of each are listed, all of them are
 * scraped in one request, and the answers are added up for the workloads that they belong to. A
 * listing or request that fails ends the whole response.
 */
#include "services/metrics/time_series.h"

#include <unordered_map>

#include "base/timestamp.h"
#include "kube/list.h"
#include "kube/quantity.h"
#include "services/cluster/pods.h"

namespace veltrane::metrics {
namespace {

Result<std::vector<std::string>> ListNames(const Context& context, const kube::Client& client,
                                           kube::Resource resource, std::string_view ns) {
  std::vector<std::string> names;
  const auto add = [&](JsonView object) {
    names.push_back(object["metadata"]["name"].Text());
    return Status();
  };
  TRY(kube::ForEachItem(context, client, kube::Request::List(resource, ns), add));
  return names;
}

// Series are aligned at their ends, where the newest point is.
void AddSeries(std::vector<int64_t>& sum, std::span<const int64_t> points) {
  // last needs at least kSeriesLength points, which the zeros that ValuesOf puts in front
  // guarantee. Of 18 points, slots 0 to 15 take points 2 to 17.
  const auto newest = points.last(kSeriesLength);
  for (size_t slot = 0; slot < kSeriesLength; ++slot) {
    sum[slot] = kube::SaturatingAdd(sum[slot], newest[slot]);
  }
}

Result<std::vector<TimeSeriesMetric>> WorkloadSeries(const Context& context,
                                                     const kube::Client& client,
                                                     kube::Resource resource, std::string_view ns,
                                                     std::span<const std::string> workloads,
                                                     Measure measure) {
  std::vector<TimeSeriesMetric> sums;
  std::vector<std::string> all_pod_names;
  // From a pod's name to indices in sums. It is a multimap because a pod listed for two workloads
  // counts for both.
  std::unordered_multimap<std::string, size_t> sums_of_pod;
  for (const std::string& workload : workloads) {
    const auto pods = TRY(cluster::ListPodsOf(context, client, resource, ns, workload));
    for (const JsonView pod : pods) {
      all_pod_names.push_back(pod["metadata"]["name"].Text());
      // This is the index of the sum that is pushed after the loop. An index survives the growth
      // of sums, whereas a pointer would not.
      sums_of_pod.emplace(all_pod_names.back(), sums.size());
    }
    sums.push_back({std::vector<int64_t>(kSeriesLength), workload, std::string(ns)});
  }

  const auto pod_series = TRY(ScrapePods(context, client, ns, all_pod_names, measure));
  // Past this line every workload gets an entry, all zeros if none of its pods has a series.
  if (pod_series.empty()) return {};
  for (const TimeSeriesMetric& series : pod_series) {
    for (auto [owner, end] = sums_of_pod.equal_range(series.name); owner != end; ++owner) {
      AddSeries(sums[owner->second].metric_points, series.metric_points);
    }
  }
  return sums;
}

Result<std::vector<TimeSeriesMetric>> ListSeries(const Context& context, const kube::Client& client,
                                                 kube::Resource resource, std::string_view ns,
                                                 Measure measure) {
  const auto names = TRY(ListNames(context, client, resource, ns));
  if (resource.plural == kube::kPods.plural) return ScrapePods(context, client, ns, names, measure);
  if (resource.plural == kube::kNodes.plural) return ScrapeNodes(context, client, names, measure);
  return WorkloadSeries(context, client, resource, ns, names, measure);
}

}  // namespace

Result<TimeSeriesResponse> ListTimeseriesMetrics(const Context& context, const kube::Client& client,
                                                 kube::Resource resource, std::string_view ns) {
  auto cpu = TRY(ListSeries(context, client, resource, ns, Measure::kCpu));
  // The objects are listed anew here, so one that appears or vanishes in between can be in one of
  // the lists only.
  auto memory = TRY(ListSeries(context, client, resource, ns, Measure::kMemory));
  return TimeSeriesResponse{FormatLocalTimestamp(Now()), std::move(cpu), std::move(memory)};
}

}  // namespace veltrane::metrics
