/*
 * Creates, replaces, deletes and scales objects in a cluster. The first three work on any kind and
 * leave their outcome to HandleResult, which chooses the form of the answer by whether the kind
 * was a standard one. Scaling has its own handler, made by Scale for one direction, and answers
 * 204 without a body.
 */
#include "api/object_entry.h"
#include "api/routes.h"
#include "services/cluster/any_kind.h"
#include "services/cluster/scaling.h"

namespace veltrane::api {
namespace {

// A standard resource's refusal is answered with the API server's status, under `message`, which
// is also the log line of a success; any other failure as a failed connection.
Reply HandleResult(const log::Entry& entry, std::string_view message,
                   cluster::AnyKindResult result) {
  // `entry` is not used on this path, so neither the message nor its fields are logged from here,
  // even on success.
  if (!result.standard) return Json(TRY(std::move(result.object), kCannotConnect));
  auto object = TRY(std::move(result.object), message, kClusterStatus, entry);
  entry.Info(message);
  return Json(std::move(object));
}

Reply CreateResource(Call& call, const QueryParams& query, Deferred<ObjectBody> deferred) {
  const auto client = TRY(call.Connect(query.context));
  // The body is bound only after the connection stands, so a request with both a bad context and a
  // bad body is answered for the context.
  auto body = TRY(deferred.Bind()).text;
  // The path names no kind here, so it is read from the body. This must happen before the text is
  // moved into the service call below.
  const auto model = cluster::CreateResourceModel::Of(body);
  return HandleResult(
      call.Log({{"context", query.context}, {"namespace", query.ns}, {"kind", model.kind}}),
      "create resource",
      cluster::CreateAnyResource(call.context(), client, call.services().catalog, model, query.ns,
                                 std::move(body)));
}

Reply UpdateResource(Call& call, const QueryParams& query, Deferred<ObjectBody> deferred) {
  const auto client = TRY(call.Connect(query.context));
  auto body = TRY(deferred.Bind()).text;
  return HandleResult(ObjectEntry(call, query), "update resource",
                      cluster::UpdateAnyResource(call.context(), client, call.services().catalog,
                                                 call.Param("kind"), query.ns, call.Param("name"),
                                                 std::move(body)));
}

Reply DeleteResource(Call& call, const QueryParams& query) {
  const auto client = TRY(call.Connect(query.context));
  return HandleResult(ObjectEntry(call, query), "delete resource",
                      cluster::DeleteAnyResource(call.context(), client, call.services().catalog,
                                                 call.Param("kind"), query.ns, call.Param("name")));
}

// Makes the handler for one direction from the service function and the word for the messages.
// `direction` is captured as a view, so it must refer to text that outlives the route, as the
// literals "up" and "down" do.
auto Scale(decltype(&cluster::ScaleUp) scale, std::string_view direction) {
  return [=](Call& call, QueryParams query) -> Reply {
    // The query is taken by value so that its namespace can be replaced by the path's. The scaling
    // and the log entry then use the same one.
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
      .Cluster();
  routes.Put(one, UpdateResource, {tag, "Replace an object of any kind"}).Cluster();
  routes.Delete(one, DeleteResource, {tag, "Delete an object of any kind"}).Cluster();

  // "up" or "down" is appended without a slash, so the full path ends in
  // "/kind/:kind/:name/scaleup" or "/kind/:kind/:name/scaledown".
  const std::string scale = "/namespaces/:namespace" + one + "/scale";
  routes.Put(scale + "up", Scale(cluster::ScaleUp, "up"), {tag, "Give a workload one replica more"})
      .Cluster();
  routes
      .Put(scale + "down", Scale(cluster::ScaleDown, "down"),
           {tag, "Give a workload one replica less"})
      .Cluster();
}

}  // namespace veltrane::api
