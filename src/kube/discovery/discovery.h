// Asks an API server which resources it serves.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "base/record.h"
#include "kube/client.h"

namespace veltrane::kube {

// A resource, or a subresource such as "pods/log", in one version of one group.
struct ServedResource {
  std::string name;
  std::string group;
  std::string version;
  std::string kind;
  bool namespaced = false;

  static constexpr auto kRecord =
      Record("ServedResource",
      Field(&ServedResource::name, "Name", "name"),
      Field(&ServedResource::group, "Group", "group"),
      Field(&ServedResource::version, "Version", "version"),
      Field(&ServedResource::kind, "Kind", "kind"),
      Field(&ServedResource::namespaced, "Namespaced", "namespaced"));
};

struct ServedGroup {
  std::string name;                   // empty for the core group
  std::string preferred;              // with the group in front, such as "apps/v1"
  std::vector<std::string> versions;  // the preferred one first
};

enum class Groups { kAll, kNamedOnly };

// How a discovery document is obtained.
using DocumentSource = std::function<Result<json::object>(Request)>;

// The core group first, then the others in the server's order.
Result<std::vector<ServedGroup>> DiscoverGroups(const DocumentSource& fetch, Groups groups);

// Each name once, from the first version that serves it: the core group first, then the others in
// the server's order, each with its preferred version first. Fails when the groups cannot be
// listed or `context` ends; a group version that cannot be read is skipped.
Result<std::vector<ServedResource>> Discover(const Context& context, const DocumentSource& fetch,
                                             Groups groups);

}  // namespace veltrane::kube
