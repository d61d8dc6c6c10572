#include "services/cluster/changes.h"

#include "api/object_entry.h"
#include "api/routes.h"
#include "services/cluster/custom_resources.h"
#include "services/cluster/kinds.h"
#include "services/cluster/scaling.h"

namespace veltrane::api {
namespace {

// Passes on the API server's answer, or its refusal with its status. `message` is both the log line
// and the reason.
Reply HandleResult(const log::Entry& entry, std::string_view message, Result<RawJson> result) {
  auto object = TRY(std::move(result), message, kClusterStatus, entry);
  entry.Info(message);
  return Json(std::move(object));
}

Reply CreateResource(Call& call) {
  const auto query = TRY(call.Query<QueryParams>());
  const auto client = TRY(call.Connect(query.context));
  auto body = TRY(call.RawBody());
  const auto model = cluster::CreateResourceModel::Of(body);
  if (cluster::CheckNormalResource(cluster::FindResources(model.kind))) {
    return HandleResult(
        call.Log({{"context", query.context}, {"namespace", query.ns}, {"kind", model.kind}}),
        "create resource",
        cluster::CreateResource(call.context(), client, model, query.ns, std::move(body)));
  }
  cluster::Catalog& catalog = call.services().catalog;
  const std::string plural = catalog.GetResourceFromKind(call.context(), client, model.kind);
  return Json(TRY(cluster::CreateCustomResource(call.context(), client, catalog, plural, query.ns,
                                                std::move(body)),
                  kCannotConnect));
}

Reply UpdateResource(Call& call) {
  const auto query = TRY(call.Query<QueryParams>());
  const auto client = TRY(call.Connect(query.context));
  auto body = TRY(call.RawBody());
  const auto& kind = call.Param("kind");
  if (cluster::CheckNormalResource(kind)) {
    return HandleResult(ObjectEntry(call, query), "update resource",
                        cluster::UpdateResource(call.context(), client, kind, query.ns,
                                                call.Param("name"), std::move(body)));
  }
  return Json(TRY(cluster::UpdateCrdResource(call.context(), client, call.services().catalog, kind,
                                             query.ns, std::move(body)),
                  kCannotConnect));
}

Reply DeleteResource(Call& call) {
  const auto query = TRY(call.Query<QueryParams>());
  const auto client = TRY(call.Connect(query.context));
  const auto& kind = call.Param("kind");
  const auto& name = call.Param("name");
  if (cluster::CheckNormalResource(kind)) {
    return HandleResult(ObjectEntry(call, query), "delete resource",
                        cluster::DeleteResource(call.context(), client, kind, query.ns, name));
  }
  cluster::Catalog& catalog = call.services().catalog;
  TRY(cluster::DeleteCrdResource(call.context(), client, catalog, kind, query.ns, name),
      kCannotConnect);
  return Json(RawJson{"[]"});
}

Handler Scale(decltype(&cluster::ScaleUp) scale, std::string_view direction) {
  return [=](Call& call) -> Reply {
    auto query = TRY(call.Query<QueryParams>());
    query.ns = call.Param("namespace");
    const auto client = TRY(call.Connect(query.context));
    TRY(scale(call.context(), client, call.Param("kind"), query.ns, call.Param("name")),
        fmt::format("cannot scale {}", direction));
    ObjectEntry(call, query).Info(fmt::format("scaled {}", direction));
    return Empty(204);
  };
}

}  // namespace

void AddChangeRoutes(RouteTable& routes) {
  const std::string tag = "resources";
  const std::string one = "/kind/:kind/:name";
  routes.Post("/kind", CreateResource, {tag, "Create an object of the kind that the body names"})
      .Cluster()
      .ObjectBody();
  routes.Put(one, UpdateResource, {tag, "Replace an object of any kind"}).Cluster().ObjectBody();
  routes.Delete(one, DeleteResource, {tag, "Delete an object of any kind"}).Cluster();

  const std::string scale = "/namespaces/:namespace" + one + "/scale";
  routes.Put(scale + "up", Scale(cluster::ScaleUp, "up"), {tag, "Give a workload one replica more"})
      .Cluster();
  routes
      .Put(scale + "down", Scale(cluster::ScaleDown, "down"),
           {tag, "Give a workload one replica less"})
      .Cluster();
}

}  // namespace veltrane::api
