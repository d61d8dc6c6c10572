// Whether a cluster can be used at all.
#pragma once

#include "kube/client.h"

namespace veltrane::cluster {

// Succeeds when the API server tells its version to the client's user.
Status Login(const Context& context, const kube::Client& client);

}  // namespace veltrane::cluster
