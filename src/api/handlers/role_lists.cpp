#include "services/forms/role_lists.h"

#include "api/routes.h"

namespace veltrane::api {
namespace {

Reply ListRoles(Call& call, const QueryParams& query) {
  const auto client = TRY(call.Connect(query.context));
  const auto& ns = call.Param("namespace");
  const auto roles = TRY(forms::ListRoles(call.context(), client, ns), "cannot list roles");
  call.Log({{"context", query.context}, {"namespace", ns}}).Debug("roles listed");
  return Json(roles);
}

Reply ListClusterRoles(Call& call, const QueryParams& query) {
  const auto client = TRY(call.Connect(query.context));
  const auto roles =
      TRY(forms::ListClusterRoles(call.context(), client), "cannot list clusterroles");
  call.Log({{"context", query.context}}).Debug("clusterroles listed");
  return Json(roles);
}

Reply GetServerGroups(Call& call, const QueryParams& query) {
  const auto client = TRY(call.Connect(query.context));
  const auto groups =
      TRY(forms::GetServerGroups(call.context(), client), "cannot get server groups");
  call.Log({{"context", query.context}}).Debug("get server groups");
  return Json(groups);
}

// Here "context" must be given but may be empty, which means the kubeconfig's current one.
struct ServerResourcesQueryParams {
  std::optional<std::string> context;
  std::string group_version;

  static constexpr auto kRecord =
      Record("ServerResourcesQueryParams",
      Field(&ServerResourcesQueryParams::context, "Context", "context").Required()
          .Describe("The kubeconfig context to be used"),
      Field(&ServerResourcesQueryParams::group_version, "GroupVersion", "groupVersion")
          .Describe("Such as apps/v1; v1 if it is left out"));
};

Reply GetServerResources(Call& call, const ServerResourcesQueryParams& query) {
  const std::string& context = *query.context;
  const auto client = TRY(call.Connect(context));
  const auto resources = TRY(forms::GetServerResources(call.context(), client, query.group_version),
                             "cannot get server resources");
  call.Log({{"context", context}}).Debug("get server resources");
  return Json(resources);
}

}  // namespace

void AddRoleListRoutes(RouteTable& routes) {
  routes
      .Get("/namespaces/:namespace/roles", ListRoles,
           {"roles", "List the names of a namespace's roles"})
      .Cluster();
  routes
      .Get("/clusterroles", ListClusterRoles,
           {"clusterroles", "List the names of the cluster roles"})
      .Cluster();
  routes
      .Get("/discovery/groups", GetServerGroups,
           {"roles", "List the API groups that a rule can name, with their preferred versions"})
      .Cluster();
  routes
      .Get("/discovery/resources", GetServerResources,
           {"roles", "List the resources of a group version, with their verbs"})
      .Cluster()
      .SkipBadPairs();
}

}  // namespace veltrane::api
