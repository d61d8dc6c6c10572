#include "services/cluster/events.h"

#include "api/routes.h"

namespace veltrane::api {
namespace {

Reply ListEvents(Call& call, const QueryParams& query) {
  const auto& uid = call.Param("uid");
  if (query.table) {
    const auto tables = TRY(call.ConnectTables(query.context));
    return Json(TRY(cluster::ListEventsTable(call.context(), tables, query.ns, uid),
                    "cannot get resource"));
  }
  const auto client = TRY(call.Connect(query.context));
  auto events =
      TRY(cluster::ListEvents(call.context(), client, query.ns, uid), "cannot list events");
  call.Log({{"context", query.context}, {"namespace", query.ns}, {"uid", uid}, {"table", false}})
      .Info("listed events");
  return Json(std::move(events));
}

}  // namespace

void AddEventRoutes(RouteTable& routes) {
  routes.Get("/events/:uid", ListEvents, {"events", "List the events of an object, or their Table"})
      .Cluster();
}

}  // namespace veltrane::api
