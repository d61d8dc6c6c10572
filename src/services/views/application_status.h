// What an Argo CD application says of the resources that it manages.
#pragma once

#include "services/cluster/related.h"

namespace veltrane::views {

// A Table with a row for each of them; null if the cluster's Table of the application has no row.
Result<RawJson> GetApplicationStatus(const Context& context, const cluster::Subject& subject);

}  // namespace veltrane::views
