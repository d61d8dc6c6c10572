// Whether a node takes new pods.
#pragma once

#include "kube/client.h"

namespace veltrane::cluster {

// Cordons a node that is not cordoned, and uncordons one that is. Returns it as stored. A node that
// changes between the read and the write fails with the API server's conflict.
Result<RawJson> CordonNode(const Context& context, const kube::Client& client,
                           std::string_view name);

}  // namespace veltrane::cluster
