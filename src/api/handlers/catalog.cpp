/*
 * Lists the API resources and the custom resource definitions of a cluster. Both handlers connect
 * as the caller and pass that client to the catalog, which belongs to the services that all
 * requests share.
 */
#include "api/routes.h"

namespace veltrane::api {
namespace {

Reply GetAPIResources(Call& call, const QueryParams& query) {
  const auto client = TRY(call.Connect(query.context));
  const auto resources = TRY(call.services().catalog.GetAPIResources(call.context(), client),
                             "cannot get api-resources");
  // This comes after the catalog has answered, so a failed connection or lookup leaves no
  // "retrieved" line in the log.
  call.Log({{"context", query.context}}).Info("api-resources retrieved");
  return Json(*resources);
}

Reply GetCustomResourceDefinitions(Call& call, const QueryParams& query) {
  const auto client = TRY(call.Connect(query.context));
  const auto definitions =
      TRY(call.services().catalog.GetCustomResourceDefinitions(call.context(), client),
          "cannot get crds");
  call.Log({{"context", query.context}}).Info("crds retrieved");
  return Json(*definitions);
}

}  // namespace

void AddCatalogRoutes(RouteTable& routes) {
  routes
      .Get("/apiresources", GetAPIResources,
           {"api-resources", "List the resources of the named API groups"})
      .Cluster();
  routes
      .Get("/customresourcedefinitions", GetCustomResourceDefinitions,
           {"crds", "List the custom resource definitions"})
      .Cluster();
}

}  // namespace veltrane::api
