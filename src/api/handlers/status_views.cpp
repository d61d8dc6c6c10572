#include "services/cluster/status_views.h"

#include "api/object_entry.h"
#include "api/routes.h"
#include "api/watch_stream.h"
#include "services/cluster/kinds.h"

namespace veltrane::api {
namespace {

Reply GetResourceStatus(Call& call) {
  const auto query = TRY(call.Query<QueryParams>());
  const auto& kind = call.Param("kind");
  const auto& name = call.Param("name");
  const auto entry = ObjectEntry(call, query);
  const auto tables = TRY(call.ConnectTables(query.context));

  const cluster::StatusView* view = cluster::FindStatusView(kind);
  if (view == nullptr) {
    entry.Info("get resource status");
    return Json(RawJson{"[]"});
  }
  const auto caller = call.Caller();
  const cluster::Subject subject{tables, cluster::NamespaceFor(kind, query.ns), name,
                                 call.services(), caller};
  const std::string message = fmt::format("get {} status", view->word);
  auto table = TRY(view->Table(call.context(), subject), "cannot " + message);
  entry.Info(message);
  return Json(std::move(table));
}

Reply StreamResourceStatus(Call& call) {
  const auto query = TRY(call.Query<QueryParams>());
  const auto& kind = call.Param("kind");
  const auto& name = call.Param("name");
  const auto entry = ObjectEntry(call, query, {{"table", query.table}});
  entry.Info("Streaming resource");
  const auto tables = TRY(call.ConnectTables(query.context));

  const cluster::StatusView* view = cluster::FindStatusView(kind);
  if (view == nullptr) return Empty();
  const auto caller = call.Caller();
  const cluster::Subject subject{tables, query.ns, name, call.services(), caller};
  if (auto watch = TRY(view->Watch(call.context(), subject), kCannotWatch)) {
    StreamWatch(call, *watch);
    entry.Info("Stopping streaming resource");
  }
  return Empty();
}

}  // namespace

void AddStatusViewRoutes(RouteTable& routes) {
  routes
      .Get("/kind/:kind/:name/status", GetResourceStatus,
           {"resources", "Get the Table of what stands behind an object, such as its pods"})
      .Cluster();
  routes
      .Get("/stream/kind/:kind/:name/status", StreamResourceStatus,
           {"resources", "Follow what stands behind an object as server-sent Tables"})
      .Cluster();
}

}  // namespace veltrane::api
