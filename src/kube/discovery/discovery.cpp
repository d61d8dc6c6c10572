/*
 * Lists the API groups through `fetch`, then asks for the resources of each group version in turn
 * and flattens them into one list. The order of the groups and of their versions decides which one
 * supplies a name that several serve, so it must be kept from the first request to the last.
 */
#include "kube/discovery/discovery.h"

#include <set>

namespace veltrane::kube {
namespace {

Status AddCoreGroup(const DocumentSource& fetch, std::vector<ServedGroup>& served) {
  const auto core = TRY(fetch(Request::Path({"api"})));
  const auto versions = JsonView(core)["versions"].Texts();
  // The core group has no name to put in front, so its preferred version is bare, such as "v1".
  if (!versions.empty()) served.push_back({"", versions.front(), versions});
  return {};
}

Status AddNamedGroups(const DocumentSource& fetch, std::vector<ServedGroup>& served) {
  const auto list = TRY(fetch(Request::Path({"apis"})));
  const JsonView groups = JsonView(list)["groups"];
  if (groups.Exists() && !groups.IsArray())
    return Fail("cannot decode the server's API group list");
  for (const JsonView group : groups.Items()) {
    const std::string name = group["name"].Text();
    if (name.empty()) continue;
    const JsonView preferred = group["preferredVersion"];
    // The preferred version goes first and is left out of the rest: "v2" preferred among "v1" and
    // "v2" gives "v2", "v1".
    std::vector versions{preferred["version"].Text()};
    for (const JsonView other : group["versions"].Items()) {
      if (other["version"].TextView() != versions.front())
        versions.push_back(other["version"].Text());
    }
    served.push_back({name, preferred["groupVersion"].Text(), std::move(versions)});
  }
  return {};
}

}  // namespace

Result<std::vector<ServedGroup>> DiscoverGroups(const DocumentSource& fetch, Groups groups) {
  std::vector<ServedGroup> served;
  if (groups == Groups::kAll) TRY(AddCoreGroup(fetch, served));
  TRY(AddNamedGroups(fetch, served));
  return served;
}

Result<std::vector<ServedResource>> Discover(const Context& context, const DocumentSource& fetch,
                                             Groups groups) {
  std::vector<std::pair<std::string, std::string>> versions;
  for (const auto& group : TRY(DiscoverGroups(fetch, groups))) {
    for (const auto& version : group.versions) versions.emplace_back(group.name, version);
  }

  std::vector<ServedResource> served;
  std::set<std::string> names;
  for (const auto& [group, version] : versions) {
    const auto list = fetch(group.empty() ? Request::Path({"api", version})
                                          : Request::Path({"apis", group, version}));
    if (!list) {
      // What a caller who has left did not wait for must not pass for not served.
      if (context.Done()) return Propagate(list.error());
      continue;
    }
    for (const JsonView resource : JsonView(*list)["resources"].Items()) {
      const std::string name = resource["name"].Text();
      // Names are compared without their group: "events" from the core group hides the "events" of
      // a group listed later.
      if (!names.insert(name).second) continue;
      served.push_back(
          {name, group, version, resource["kind"].Text(), resource["namespaced"].Bool()});
    }
  }
  return served;
}

}  // namespace veltrane::kube
