#include "services/cluster/namespaces.h"

#include "api/routes.h"

namespace veltrane::api {
namespace {

Reply CreateNamespace(Call& call, const QueryParams& query, const Body<cluster::Namespace>& form) {
  const auto client = TRY(call.Connect(query.context));
  auto created =
      TRY(cluster::CreateNamespace(call.context(), client, form), "cannot create namespace");
  call.Log({{"context", query.context}, {"name", form.name}}).Info("namespace created");
  return Json(std::move(created));
}

}  // namespace

void AddNamespaceRoutes(RouteTable& routes) {
  routes.Post("/namespaces", CreateNamespace, {"namespaces", "Create a namespace"}).Cluster();
}

}  // namespace veltrane::api
