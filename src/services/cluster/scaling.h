// One replica more or less, for any standard resource that has a scale. An object that changes
// between the read and the write fails with the API server's conflict.
#pragma once

#include "kube/client.h"

namespace veltrane::cluster {

Status ScaleUp(const Context& context, const kube::Client& client, std::string_view plural,
               std::string_view ns, std::string_view name);

// No replicas stay none.
Status ScaleDown(const Context& context, const kube::Client& client, std::string_view plural,
                 std::string_view ns, std::string_view name);

}  // namespace veltrane::cluster
