#include "services/cluster/node_capacity.h"

#include "kube/list.h"
#include "kube/quantity.h"

namespace veltrane::cluster {
namespace {

using kube::Quantity;
using kube::Request;

// The figures of "cpu" or "memory", each as `scale` gives it.
Result<RequestsAndLimitsMetrics> Figures(JsonView node, const std::vector<json::object>& pods,
                                         std::string_view resource,
                                         int64_t (Quantity::*scale)() const) {
  Quantity requests;
  Quantity limits;
  for (const JsonView pod : pods) {
    for (const JsonView container : pod["spec"]["containers"].Items()) {
      requests += TRY(Quantity::Read(container["resources"]["requests"][resource]));
      limits += TRY(Quantity::Read(container["resources"]["limits"][resource]));
    }
  }
  const auto total = TRY(Quantity::Read(node["status"]["capacity"][resource]));
  return RequestsAndLimitsMetrics{(total.*scale)(), (requests.*scale)(), (limits.*scale)()};
}

void Add(RequestsAndLimitsMetrics& sum, const RequestsAndLimitsMetrics& part) {
  sum.total = kube::SaturatingAdd(sum.total, part.total);
  sum.requests = kube::SaturatingAdd(sum.requests, part.requests);
  sum.limits = kube::SaturatingAdd(sum.limits, part.limits);
}

}  // namespace

Result<MetricsNode> GetMetricsNode(const Context& context, const kube::Client& client,
                                   std::string_view name) {
  const auto node = TRY(client.Fetch(context, Request::Get(kube::kNodes, "", name)));
  const kube::ListOptions at_work{.field_selector =
                                      kube::FieldEquals("spec.nodeName", name) +
                                      ",status.phase!=Failed,status.phase!=Succeeded"};
  const auto pods = TRY(kube::FetchItems(context, client, Request::List(kube::kPods, "", at_work)));
  const auto cpu = TRY(Figures(node, pods, "cpu", &Quantity::MilliValue));
  const auto memory = TRY(Figures(node, pods, "memory", &Quantity::MegaValue));
  return MetricsNode{cpu, memory};
}

Result<MetricsNode> GetMetricsNodes(const Context& context, const kube::Client& client) {
  const auto nodes = TRY(kube::FetchItems(context, client, Request::List(kube::kNodes, "")));
  MetricsNode sum;
  for (const JsonView node : nodes) {
    const auto one = TRY(GetMetricsNode(context, client, node["metadata"]["name"].TextView()));
    Add(sum.cpu, one.cpu);
    Add(sum.memory, one.memory);
  }
  return sum;
}

}  // namespace veltrane::cluster
