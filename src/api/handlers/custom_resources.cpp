#include "services/cluster/custom_resources.h"

#include "api/routes.h"

namespace veltrane::api {
namespace {

// The list asks for a Table only when "table" is the exact text "true", while the common query
// still refuses a "table" that is no boolean.
struct CustomResourcesQueryParams : QueryParams {
  bool as_table = false;

  static constexpr auto kRecord =
      QueryParams::kRecord.With(Field(&CustomResourcesQueryParams::as_table, "Table", "table")
                                    .Flag()
                                    .Describe("Show data in table"));
};

kube::Resource ResourceOf(const Call& call) {
  return {call.Param("group"), call.Param("version"), call.Param("resource")};
}

log::Entry EntryOf(const Call& call, const QueryParams& query, log::Field last) {
  const auto resource = ResourceOf(call);
  return call.Log({{"context", query.context},
                   {"namespace", query.ns},
                   {"group", resource.group},
                   {"version", resource.version},
                   {"resource", resource.plural},
                   std::move(last)});
}

Reply ListCustomResources(Call& call, const CustomResourcesQueryParams& query) {
  const auto entry = EntryOf(call, query, {"table", query.as_table});
  const auto client = TRY(call.Connect(query.context));
  if (query.as_table) {
    auto table =
        TRY(cluster::ListCustomResourcesTable(call.context(), client, ResourceOf(call), query.ns),
            "list resources", kClusterStatus, entry);
    entry.Info("list resources");
    return Json(std::move(table));
  }
  auto list = TRY(cluster::ListCustomResources(call.context(), client, ResourceOf(call), query.ns),
                  "cannot get custom resource");
  entry.Info("log custom resource");  // kept as clients know it
  return Json(std::move(list).Whole());
}

Reply GetCustomResource(Call& call, const QueryParams& query) {
  const auto client = TRY(call.Connect(query.context));
  const auto& name = call.Param("name");
  auto object = TRY(cluster::GetNamespacedCustomResource(call.context(), client, ResourceOf(call),
                                                         query.ns, name),
                    "cannot get custom resource");
  EntryOf(call, query, {"name", name}).Info("get custom resource");
  return Json(std::move(object));
}

Reply UpdateCustomResource(Call& call, const QueryParams& query, Deferred<ObjectBody> deferred) {
  const auto client = TRY(call.Connect(query.context));
  auto body = TRY(deferred.Bind()).text;
  auto object = TRY(cluster::UpdateNamespacedCustomResource(
                        call.context(), client, ResourceOf(call), query.ns, std::move(body)),
                    "cannot update custom resource");
  EntryOf(call, query, {"name", call.Param("name")}).Info("update custom resource");
  return Json(std::move(object));
}

Reply DeleteCustomResource(Call& call, const QueryParams& query) {
  const auto client = TRY(call.Connect(query.context));
  const auto& name = call.Param("name");
  TRY(cluster::DeleteNamespacedCustomResource(call.context(), client, ResourceOf(call), query.ns,
                                              name),
      "cannot delete custom resource");
  EntryOf(call, query, {"name", name}).Info("delete custom resource");
  return Empty();
}

}  // namespace

void AddCustomResourceRoutes(RouteTable& routes) {
  const std::string tag = "customresources";
  const std::string list = "/customresources/:group/:version/:resource";
  const std::string one = list + "/:name";
  routes.Get(list, ListCustomResources, {tag, "List custom resources, or their Table"}).Cluster();
  routes.Get(one, GetCustomResource, {tag, "Get a custom resource"}).Cluster();
  routes.Put(one, UpdateCustomResource, {tag, "Replace the custom resource that the body names"})
      .Cluster();
  routes.Delete(one, DeleteCustomResource, {tag, "Delete a custom resource"}).Cluster();
}

}  // namespace veltrane::api
