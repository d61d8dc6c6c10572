// Objects of any group, version and plural. They are passed on as the API server has them.
#pragma once

#include "kube/list.h"
#include "services/cluster/catalog.h"

namespace veltrane::cluster {

// "packagemanifests" are always listed from the lifecycle manager's group.
Result<kube::SplitList> ListCustomResources(const Context& context, const kube::Client& client,
                                            kube::Resource resource, std::string_view ns);

// The API server's Table of the list. A refusal is passed on unchanged.
Result<RawJson> ListCustomResourcesTable(const Context& context, const kube::Client& client,
                                         kube::Resource resource, std::string_view ns);

Result<RawJson> GetNamespacedCustomResource(const Context& context, const kube::Client& client,
                                            kube::Resource resource, std::string_view ns,
                                            std::string_view name);

// Replaces the object that `body` itself names.
Result<RawJson> UpdateNamespacedCustomResource(const Context& context, const kube::Client& client,
                                               kube::Resource resource, std::string_view ns,
                                               std::string body);

Status DeleteNamespacedCustomResource(const Context& context, const kube::Client& client,
                                      kube::Resource resource, std::string_view ns,
                                      std::string_view name);

// Creates `body` under its own group and version. Its own namespace wins over `ns`; a plural that
// is not known to be namespaced gets none.
Result<RawJson> CreateCustomResource(const Context& context, const kube::Client& client,
                                     Catalog& catalog, std::string_view plural, std::string_view ns,
                                     std::string body);

}  // namespace veltrane::cluster
