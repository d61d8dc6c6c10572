// A resource that a cluster serves, as the front end is told of it.
#pragma once

#include <string>

#include "base/record.h"
#include "kube/resource.h"

namespace veltrane::cluster {

struct ApiResource {
  // Borrows this record's texts.
  kube::Resource resource() const { return {group, version, name}; }

  // `ns`, or none if the resource lives outside namespaces.
  std::string_view NamespaceFor(std::string_view ns) const {
    return scope == "Namespaced" ? ns : "";
  }

  std::string name;  // the plural
  std::string group;
  std::string scope;  // "Namespaced" or "Cluster"
  std::string version;
  std::string kind;

  static constexpr auto kRecord =
      Record("APIResource",
      Field(&ApiResource::name, "Name", "name"),
      Field(&ApiResource::group, "Group", "group"),
      Field(&ApiResource::scope, "Scope", "scope"),
      Field(&ApiResource::version, "Version", "version"),
      Field(&ApiResource::kind, "Kind", "kind"));
};

}  // namespace veltrane::cluster
