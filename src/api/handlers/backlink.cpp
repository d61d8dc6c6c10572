#include "services/cluster/backlink.h"

#include "api/object_entry.h"
#include "api/routes.h"

namespace veltrane::api {
namespace {

Reply GetBacklink(Call& call, const QueryParams& query) {
  const auto client = TRY(call.Connect(query.context));
  const auto link = cluster::GetBacklink(call.context(), client, call.services().settings.backlink,
                                         call.Param("kind"), query.ns, call.Param("name"));
  // The front end asks for every object that it shows, so a failure only means "no link".
  if (!link) return Json(cluster::Backlink());
  ObjectEntry(call, query).Info("get backlink by resource");
  return Json(*link);
}

}  // namespace

void AddBacklinkRoutes(RouteTable& routes) {
  routes
      .Get("/kind/:kind/:name/backlink", GetBacklink,
           {"resources", "Name the Helm release or Argo CD application that delivered an object"})
      .Cluster();
}

}  // namespace veltrane::api
