// How many objects there are of the kinds on the front end's overview page.
#pragma once

#include "kube/client.h"

namespace veltrane::cluster {

// The counts by plural; null for a kind that cannot be listed. Nodes are those of the whole
// cluster.
json::object GetDashboard(const Context& context, const kube::Client& client, std::string_view ns);

}  // namespace veltrane::cluster
