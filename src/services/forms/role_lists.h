// What the forms of roles and bindings offer to choose from. Every list is in the API server's
// order and is asked for afresh, since it depends on what the caller may see.
#pragma once

#include "base/record.h"
#include "kube/client.h"
#include "services/cluster/metadata.h"

namespace veltrane::forms {

struct RoleGroup {
  std::string name;           // empty: the core group
  std::string group_version;  // the preferred one, such as "apps/v1"

  static constexpr auto kRecord =
      Record("RoleGroup",
      Field(&RoleGroup::name, "Name", "name"),
      Field(&RoleGroup::group_version, "GroupVersion", "groupVersion"));
};

struct ServerGroups {
  std::optional<std::vector<RoleGroup>> groups;  // absent, not empty, when there are none

  static constexpr auto kRecord =
      Record("ServerGroups",
      Field(&ServerGroups::groups, "Groups", "groups"));
};

struct RoleResource {
  std::string name;  // a plural, or a subresource such as "pods/log"
  std::optional<std::vector<std::string>> verbs;

  static constexpr auto kRecord =
      Record("RoleResource",
      Field(&RoleResource::name, "Name", "name"),
      Field(&RoleResource::verbs, "Verbs", "verbs"));
};

// Each item has its name alone.
Result<std::vector<cluster::Metadata>> ListRoles(const Context& context, const kube::Client& client,
                                                 std::string_view ns);
Result<std::vector<cluster::Metadata>> ListClusterRoles(const Context& context,
                                                        const kube::Client& client);

// The core group, and then the named ones. What is forbidden or not found counts as empty.
Result<ServerGroups> GetServerGroups(const Context& context, const kube::Client& client);

// An empty `group_version` means "v1". For that one alone, forbidden or not found counts as empty.
Result<std::vector<RoleResource>> GetServerResources(const Context& context,
                                                     const kube::Client& client,
                                                     std::string_view group_version);

}  // namespace veltrane::forms
