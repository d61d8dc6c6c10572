#include "services/cluster/cordon.h"

#include "api/routes.h"

namespace veltrane::api {
namespace {

Reply CordonNode(Call& call, const QueryParams& query) {
  const auto client = TRY(call.Connect(query.context));
  const auto& name = call.Param("name");
  auto node = TRY(cluster::CordonNode(call.context(), client, name), "cannot cordon node");
  call.Log({{"context", query.context}, {"name", name}}).Info("node cordoned");
  return Json(std::move(node));
}

}  // namespace

void AddCordonRoutes(RouteTable& routes) {
  routes.Put("/nodes/:name/cordon", CordonNode, {"nodes", "Cordon or uncordon a node"}).Cluster();
}

}  // namespace veltrane::api
