// The events recorded about one object. An empty `ns` finds only those about objects that live
// outside namespaces.
#pragma once

#include "kube/table_client.h"

namespace veltrane::cluster {

// An array of the events as the API server has them.
Result<RawJson> ListEvents(const Context& context, const kube::Client& client, std::string_view ns,
                           std::string_view uid);

Result<RawJson> ListEventsTable(const Context& context, const kube::TableClient& tables,
                                std::string_view ns, std::string_view uid);

}  // namespace veltrane::cluster
