#include "services/views/status_views.h"

#include "api/object_entry.h"
#include "api/routes.h"
#include "api/watch_stream.h"

namespace veltrane::api {
namespace {

// Borrows everything it is given.
cluster::Subject SubjectOf(Call& call, const kube::TableClient& tables, std::string_view ns,
                           std::string_view name, const identity::Headers& caller) {
  const Services& services = call.services();
  return {tables, ns, name, services.settings, services.preferences, caller};
}

Reply GetResourceStatus(Call& call, const QueryParams& query) {
  const auto& kind = call.Param("kind");
  const auto& name = call.Param("name");
  const auto entry = ObjectEntry(call, query);
  const auto tables = TRY(call.ConnectTables(query.context));

  const views::StatusView* view = views::FindStatusView(kind);
  if (view == nullptr) {
    entry.Info("get resource status");
    return Json(RawJson{"[]"});
  }
  const auto caller = call.Caller();
  // The Table of a kind of the whole cluster is of every namespace; its stream keeps the one given.
  const auto subject = SubjectOf(call, tables, view->resource.InScope(query.ns), name, caller);
  const std::string message = fmt::format("get {} status", view->word);
  auto table = TRY(view->Table(call.context(), subject), "cannot " + message);
  entry.Info(message);
  return Json(std::move(table));
}

Reply StreamResourceStatus(Call& call, const QueryParams& query) {
  const auto& kind = call.Param("kind");
  const auto& name = call.Param("name");
  const auto entry = ObjectEntry(call, query, {{"table", query.table}});
  entry.Info("Streaming resource");
  const auto tables = TRY(call.ConnectTables(query.context));

  const views::StatusView* view = views::FindStatusView(kind);
  if (view == nullptr) return Empty();
  const auto caller = call.Caller();
  const auto subject = SubjectOf(call, tables, query.ns, name, caller);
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
