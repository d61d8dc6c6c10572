// Reads objects of any kind by its plural: as Tables, as watches of Tables, or as they are.
#pragma once

#include "kube/table_client.h"
#include "services/cluster/catalog.h"

namespace veltrane::cluster {

// Rows of a list carry each object's metadata, and those of nodes the whole object.
Result<RawJson> ListResourcesTable(const Context& context, const kube::TableClient& tables,
                                   std::string_view plural, std::string_view ns);
Result<kube::Watch> WatchResourcesTableStream(const Context& context,
                                              const kube::TableClient& tables,
                                              std::string_view plural, std::string_view ns,
                                              const std::string& resource_version);

// The row of one object carries the whole object.
Result<RawJson> GetResourceTable(const Context& context, const kube::TableClient& tables,
                                 std::string_view plural, std::string_view ns,
                                 std::string_view name);
Result<kube::Watch> WatchResourceTableStream(const Context& context,
                                             const kube::TableClient& tables,
                                             std::string_view plural, std::string_view ns,
                                             std::string_view name);

// {"Object": <the list's own fields>, "items": [...]}, both null for a plural that is not served.
// The items are those of the answer, in its own pieces.
Result<SplicedText> ListResourcesDynamically(const Context& context, const kube::Client& client,
                                             Catalog& catalog, std::string_view plural,
                                             std::string_view ns);

// An object of a standard resource, with its "kind" and without "apiVersion".
Result<RawJson> GetResource(const Context& context, const kube::Client& client,
                            std::string_view plural, std::string_view ns, std::string_view name);

// An object of any other plural, as the API server has it.
Result<RawJson> GetCrdResource(const Context& context, const kube::Client& client, Catalog& catalog,
                               std::string_view plural, std::string_view ns, std::string_view name);

}  // namespace veltrane::cluster
