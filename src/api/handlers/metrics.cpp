#include "api/routes.h"
#include "services/cluster/node_capacity.h"
#include "services/metrics/time_series.h"
#include "services/metrics/usage.h"

namespace veltrane::api {
namespace {

// What a route answers when it fails, and logs when it succeeds.
struct Wording {
  std::string_view reason;
  std::string_view message;
};

struct MetricsKind {
  kube::Resource resource;
  std::string_view noun;
  Wording list_usage;
  Wording get_usage;

  bool IsNodes() const { return resource.plural == kube::kNodes.plural; }
};

// The words of the messages differ from row to row ("metric", "metrics", singular or plural), as
// clients know them.
constexpr MetricsKind kMetricsKinds[] = {
    {kube::kPods,
     "pod",
     {"cannot get metric pod", "get list usage metrics pods"},
     {"cannot get metric pod", "get usage metrics pods"}},
    {kube::kNodes,
     "node",
     {"cannot list metric nodes", "list usage metrics nodes"},
     {"cannot get metric node", "get usage metric node"}},
    {kube::kDeployments,
     "deployment",
     {"cannot list metrics deployments", "list usage metrics deployments"},
     {"cannot get metric deployment", "get usage metrics deployment"}},
    {kube::kStatefulSets,
     "stateful set",
     {"cannot list metrics statefulset", "list usage metrics statefulset"},
     {"cannot get metric statefulset", "get usage metric statefulset"}},
    {kube::kDaemonSets,
     "daemon set",
     {"cannot list metric daemonsets", "list usage metrics daemonsets"},
     {"cannot get metric daemonset", "get usage metric daemonset"}},
    {kube::kJobs,
     "job",
     {"cannot list metrics jobs", "list usage metrics jobs"},
     {"cannot get metric job", "get usage metrics job"}},
};

// The routes of nodes ignore the query's namespace, and do not log it.
std::string_view NamespaceOf(const MetricsKind& kind, const QueryParams& query) {
  return kind.IsNodes() ? std::string_view() : query.ns;
}

log::Entry EntryOf(const MetricsKind& kind, const Call& call, const QueryParams& query) {
  log::Fields fields = {{"context", query.context}};
  if (!kind.IsNodes()) fields.emplace_back("namespace", query.ns);
  if (const auto& name = call.Param("name"); !name.empty()) fields.emplace_back("name", name);
  return call.Log(std::move(fields));
}

Reply ListUsageMetrics(const MetricsKind& kind, Call& call, const QueryParams& query) {
  const auto client = TRY(call.Connect(query.context));
  const auto ns = NamespaceOf(kind, query);
  const auto usage = TRY(metrics::ListUseMetrics(call.context(), client, kind.resource, ns),
                         kind.list_usage.reason);
  EntryOf(kind, call, query).Info(kind.list_usage.message);
  return Json(usage);
}

Reply GetUsageMetric(const MetricsKind& kind, Call& call, const QueryParams& query) {
  const auto client = TRY(call.Connect(query.context));
  const auto ns = NamespaceOf(kind, query);
  const auto& name = call.Param("name");
  const auto usage = TRY(metrics::GetUseMetric(call.context(), client, kind.resource, ns, name),
                         kind.get_usage.reason);
  EntryOf(kind, call, query).Info(kind.get_usage.message);
  return Json(usage);
}

Reply ListTimeseriesMetrics(const MetricsKind& kind, Call& call, const QueryParams& query) {
  const auto client = TRY(call.Connect(query.context));
  const auto ns = NamespaceOf(kind, query);
  const auto series = TRY(metrics::ListTimeseriesMetrics(call.context(), client, kind.resource, ns),
                          "cannot list timeseries-metrics");
  EntryOf(kind, call, query).Info("get list timeseries-metrics");
  return Json(series);
}

Reply GetMetricsNode(Call& call, const QueryParams& query) {
  const auto client = TRY(call.Connect(query.context));
  const auto& name = call.Param("name");
  const auto figures =
      TRY(cluster::GetMetricsNode(call.context(), client, name), "cannot get node metrics");
  call.Log({{"context", query.context}, {"name", name}}).Info("get node metrics");
  return Json(figures);
}

Reply GetMetricsNodes(Call& call, const QueryParams& query) {
  const auto client = TRY(call.Connect(query.context));
  const auto figures =
      TRY(cluster::GetMetricsNodes(call.context(), client), "cannot get nodes metrics");
  call.Log({{"context", query.context}}).Info("get nodes metrics");
  return Json(figures);
}

void AddKindRoutes(RouteTable& routes, const MetricsKind& kind) {
  const std::string plural(kind.resource.plural);
  const auto usage_of = [&](std::string_view which) {
    return About{"use metrics", fmt::format("CPU and memory usage of {} {} against its {}", which,
                                            kind.noun, kind.IsNodes() ? "capacity" : "limits")};
  };
  const auto of_kind = [&](auto handler) {
    return [&kind, handler](Call& call, const QueryParams& query) {
      return handler(kind, call, query);
    };
  };
  routes.Get("/usage-metrics/" + plural, of_kind(ListUsageMetrics), usage_of("each")).Cluster();
  routes.Get("/usage-metrics/" + plural + "/:name", of_kind(GetUsageMetric), usage_of("a"))
      .Cluster();
  routes
      .Get("/timeseries-metrics/" + plural, of_kind(ListTimeseriesMetrics),
           {"timeseries-metrics",
            fmt::format("Recent CPU and memory usage of each {}, as time series", kind.noun)})
      .Cluster();
}

}  // namespace

void AddMetricsRoutes(RouteTable& routes) {
  for (const MetricsKind& kind : kMetricsKinds) AddKindRoutes(routes, kind);
  routes
      .Get("/metrics/nodes", GetMetricsNodes,
           {"metrics", "The capacity of all nodes against their pods' requests and limits"})
      .Cluster();
  routes
      .Get("/metrics/nodes/:name", GetMetricsNode,
           {"metrics", "The capacity of a node against its pods' requests and limits"})
      .Cluster();
}

}  // namespace veltrane::api
