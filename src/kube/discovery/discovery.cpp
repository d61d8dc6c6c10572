#include "kube/discovery/discovery.h"

#include <set>

namespace veltrane::kube {
namespace {

struct GroupVersion {
  std::string group;
  std::string version;
};

Status AddCoreVersions(const DocumentSource& fetch, std::vector<GroupVersion>& versions) {
  const auto core = TRY(fetch(Request::Path({"api"})));
  for (auto& version : JsonView(core)["versions"].Texts())
    versions.push_back({"", std::move(version)});
  return {};
}

Status AddNamedVersions(const DocumentSource& fetch, std::vector<GroupVersion>& versions) {
  const auto list = TRY(fetch(Request::Path({"apis"})));
  const JsonView groups = JsonView(list)["groups"];
  if (groups.Exists() && !groups.IsArray())
    return Fail("cannot decode the server's API group list");
  for (const JsonView group : groups.Items()) {
    const std::string name = group["name"].Text();
    const std::string preferred = group["preferredVersion"]["version"].Text();
    if (name.empty()) continue;
    versions.push_back({name, preferred});
    for (const JsonView other : group["versions"].Items()) {
      if (other["version"].TextView() != preferred)
        versions.push_back({name, other["version"].Text()});
    }
  }
  return {};
}

}  // namespace

Result<std::vector<ServedResource>> Discover(const Context& context, const DocumentSource& fetch,
                                             Groups groups) {
  std::vector<GroupVersion> versions;
  if (groups == Groups::kAll) TRY(AddCoreVersions(fetch, versions));
  TRY(AddNamedVersions(fetch, versions));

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
      if (!names.insert(name).second) continue;
      served.push_back(
          {name, group, version, resource["kind"].Text(), resource["namespaced"].Bool()});
    }
  }
  return served;
}

}  // namespace veltrane::kube
