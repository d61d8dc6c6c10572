/*
 * Asks the scraper for one measure of many objects at once and turns its JSON into series.
 * UsageRequest builds the path, Scrape sends it, and NameOf and ValuesOf read one item each. Pods
 * and nodes differ only in the path and in the namespace, which comes from the caller and not from
 * the answer.
 */
#include "services/metrics/scraper.h"

#include <algorithm>

#include "base/text.h"

namespace veltrane::metrics {
namespace {

using kube::Request;

// A GET of the usage of the objects that `subject` leads to. Empty segments are left out.
Request UsageRequest(std::initializer_list<std::string_view> subject, Measure measure) {
  // The CPU of pods x and y in namespace a is at
  // proxy/api/v1/dashboard/namespaces/a/pod-list/x,y/metrics/cpu/usage.
  std::vector<std::string_view> path = {"proxy", "api", "v1", "dashboard"};
  path.insert(path.end(), subject);
  path.insert(path.end(), {"metrics", measure == Measure::kCpu ? "cpu" : "memory", "usage"});

  Request request = Request::Get(kube::kServices, "veltrane-ui", "http:metrics-scraper:8000");
  for (const std::string_view segment : path) {
    if (!segment.empty()) request = Request(std::move(request).Subresource(segment));
  }
  return request;
}

// Empty if the item names no pod or node.
std::string NameOf(JsonView item) {
  const auto uids = item["uids"].Items();
  // A single uid that is not text discards the name, even if the first one is readable.
  return !uids.empty() && std::ranges::all_of(uids, &JsonView::IsText) ? uids.front().Text() : "";
}

std::vector<int64_t> ValuesOf(JsonView item) {
  const auto points = item["metricPoints"].Items();
  // 5 points get 16 - 5 = 11 zeros in front. 20 points get none and are all kept; without the min,
  // the unsigned difference would wrap round to a huge size.
  std::vector<int64_t> values(kSeriesLength - std::min(points.size(), kSeriesLength));
  for (const JsonView point : points) {
    // Only what is written as an integer counts, so not 2.0 or 1e3.
    const json::value value = point["value"].Copy();
    // An unreadable point still takes its place as 0, so that the points before it keep their
    // distance from the newest.
    values.push_back(value.is_int64() ? value.get_int64() : 0);
  }
  return values;
}

Result<std::vector<TimeSeriesMetric>> Scrape(const Context& context, const kube::Client& client,
                                             const Request& request, std::string_view ns) {
  const auto response = TRY(client.Send(context, request));
  // A body that is no JSON becomes null, which has no items: the result is an empty list, not a
  // failure.
  const json::value output = ParseJson(response.body).value_or(nullptr);
  std::vector<TimeSeriesMetric> series;
  for (const JsonView item : JsonView(output)["items"].Items()) {
    std::string name = NameOf(item);
    if (!name.empty()) series.push_back({ValuesOf(item), std::move(name), std::string(ns)});
  }
  return series;
}

}  // namespace

Result<std::vector<TimeSeriesMetric>> ScrapePods(const Context& context, const kube::Client& client,
                                                 std::string_view ns,
                                                 std::span<const std::string> names,
                                                 Measure measure) {
  const auto request = UsageRequest({"namespaces", ns, "pod-list", Join(names, ",")}, measure);
  return Scrape(context, client, request, ns);
}

Result<std::vector<TimeSeriesMetric>> ScrapeNodes(const Context& context,
                                                  const kube::Client& client,
                                                  std::span<const std::string> names,
                                                  Measure measure) {
  return Scrape(context, client, UsageRequest({"nodes", Join(names, ",")}, measure), "");
}

}  // namespace veltrane::metrics
