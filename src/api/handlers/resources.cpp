#include "services/cluster/resources.h"

#include "api/object_entry.h"
#include "api/routes.h"
#include "services/cluster/any_kind.h"

namespace veltrane::api {
namespace {

Reply ListResources(Call& call, const QueryParams& query) {
  const auto& kind = call.Param("kind");
  call.Log({{"context", query.context},
            {"namespace", query.ns},
            {"kind", kind},
            {"table", query.table}})
      .Info("list resources");

  if (query.table) {
    const auto tables = TRY(call.ConnectTables(query.context));
    return Json(TRY(cluster::ListResourcesTable(call.context(), tables, kind, query.ns),
                    "cannot list resource"));
  }
  constexpr std::string_view kReason = "cannot list resources";
  Services& services = call.services();
  const auto client = TRY(services.connector.GetClient(query.context, call.Caller()), kReason);
  return Json(TRY(
      cluster::ListResourcesDynamically(call.context(), client, services.catalog, kind, query.ns),
      kReason));
}

Reply GetResource(Call& call, const QueryParams& query) {
  const auto& kind = call.Param("kind");
  const auto& name = call.Param("name");
  const auto entry = ObjectEntry(call, query, {{"table", query.table}});
  entry.Info("get resource");

  constexpr std::string_view kReason = "cannot get resource";
  if (query.table) {
    const auto tables = TRY(call.ConnectTables(query.context));
    return Json(
        TRY(cluster::GetResourceTable(call.context(), tables, kind, query.ns, name), kReason));
  }
  const auto client = TRY(call.Connect(query.context));
  auto got = cluster::GetAnyResource(call.context(), client, call.services().catalog, kind,
                                     query.ns, name);
  if (!got.standard) return Json(TRY(std::move(got.object), kCannotConnect));
  return Json(TRY(std::move(got.object), kReason, kClusterStatus, entry));
}

}  // namespace

void AddResourceRoutes(RouteTable& routes) {
  routes
      .Get("/kind/:kind", ListResources,
           {"resources", "List the objects of any kind, or their Table"})
      .Cluster();
  routes
      .Get("/kind/:kind/:name", GetResource,
           {"resources", "Get an object of any kind, or its Table"})
      .Cluster();
}

}  // namespace veltrane::api
