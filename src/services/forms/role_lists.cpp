/*
 * Asks the API server for roles and for its discovery documents, and cuts each answer down to the
 * few fields that a role form shows. Both role lists go through ListNames, which differs between
 * them only in the request. Discovery goes through FetchOrEmpty where a refusal may count as an
 * empty answer, and straight to the client where it must stay an error.
 */
#include "services/forms/role_lists.h"

#include "base/record_json.h"
#include "kube/discovery/discovery.h"
#include "kube/list.h"
#include "kube/refusal.h"

namespace veltrane::forms {
namespace {

using kube::Request;

Result<std::vector<cluster::Metadata>> ListNames(const Context& context, const kube::Client& client,
                                                 const Request& request) {
  std::vector<cluster::Metadata> names;
  // A failed fetch returns from here, so a caller gets the whole list or an error.
  for (const JsonView role : TRY(kube::FetchItems(context, client, request))) {
    names.push_back({.name = role["metadata"]["name"].Text()});
  }
  return names;
}

Result<json::object> FetchOrEmpty(const Context& context, const kube::Client& client,
                                  const Request& request) {
  auto document = client.Fetch(context, request);
  // Other errors, such as a lost connection, are passed on, so they cannot be mistaken for an
  // empty answer.
  if (!document && (kube::IsForbidden(document.error()) || kube::IsNotFound(document.error()))) {
    return json::object();
  }
  return document;
}

Result<json::object> FetchResourceList(const Context& context, const kube::Client& client,
                                       std::string_view group_version) {
  // The core group is served under /api and the named ones under /apis, so "v1" needs a path of
  // its own.
  if (group_version.empty() || group_version == "v1") {
    return FetchOrEmpty(context, client, Request::Path({"api", "v1"}));
  }
  // Two segments at most, so that no text leads to anything but a discovery document.
  const size_t slash = group_version.find('/');
  // Without a slash the text is taken as a group: "apps" asks for /apis/apps.
  if (slash == std::string_view::npos) {
    return client.Fetch(context, Request::Path({"apis", group_version}));
  }
  // Split at the first slash only: "apps/v1" gives "apps" and "v1", and a further slash would stay
  // inside the last segment.
  return client.Fetch(context, Request::Path({"apis", group_version.substr(0, slash),
                                              group_version.substr(slash + 1)}));
}

}  // namespace

Result<std::vector<cluster::Metadata>> ListRoles(const Context& context, const kube::Client& client,
                                                 std::string_view ns) {
  return ListNames(context, client, Request::List(kube::kRoles, ns));
}

Result<std::vector<cluster::Metadata>> ListClusterRoles(const Context& context,
                                                        const kube::Client& client) {
  // Cluster roles belong to no namespace, hence the empty one.
  return ListNames(context, client, Request::List(kube::kClusterRoles, ""));
}

Result<ServerGroups> GetServerGroups(const Context& context, const kube::Client& client) {
  // Discovery makes its requests through this function, so one forbidden document does not fail
  // the whole list.
  const auto fetch = [&](const Request& request) { return FetchOrEmpty(context, client, request); };
  std::vector<RoleGroup> groups;
  for (const auto& group : TRY(kube::DiscoverGroups(fetch, kube::Groups::kAll))) {
    groups.push_back({group.name, group.preferred});
  }
  // Moving an empty vector into the record would make `groups` present but empty.
  if (groups.empty()) return ServerGroups();
  return ServerGroups{std::move(groups)};
}

Result<std::vector<RoleResource>> GetServerResources(const Context& context,
                                                     const kube::Client& client,
                                                     std::string_view group_version) {
  const auto list = TRY(FetchResourceList(context, client, group_version));
  std::vector<RoleResource> resources;
  TRY(Explain("cannot decode the server's answer",
              DecodeInto(JsonView(list)["resources"].Copy(), resources)));
  return resources;
}

}  // namespace veltrane::forms
