#include "services/cluster/dashboard.h"

#include "api/routes.h"

namespace veltrane::api {
namespace {

Reply GetDashboard(Call& call, const QueryParams& query) {
  const auto client = TRY(call.Connect(query.context));
  const auto counts = cluster::GetDashboard(call.context(), client, query.ns);
  call.Log({{"context", query.context}, {"namespace", query.ns}}).Info("get dashboard");
  return Json(counts);
}

}  // namespace

void AddDashboardRoutes(RouteTable& routes) {
  routes
      .Get("/dashboard", GetDashboard,
           {"dashboard", "Count the objects of the main kinds, in a namespace or in all"})
      .Cluster();
}

}  // namespace veltrane::api
