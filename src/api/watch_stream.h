// A watch as the answer to a request.
#pragma once

#include "api/call.h"
#include "kube/watch.h"

namespace veltrane::api {

// The reason of a watch that cannot be started.
inline constexpr std::string_view kCannotWatch = "cannot watch resource";

// Relays each event as a server-sent event, until the watch ends or the client leaves.
void StreamWatch(Call& call, kube::Watch& watch);

}  // namespace veltrane::api
