// Which pod, and which of its ports, a port forward of a pod, a workload or a service goes to.
#pragma once

#include "kube/client.h"
#include "services/streams/forward_kinds.h"
#include "services/streams/port_forwards.h"

namespace veltrane::streams {

// A port as a route's path gives it: an integer literal of at most 32 bits, with an optional sign,
// an optional base prefix ("0x", "0b", "0o", or a lone leading "0" for octal) and single
// underscores between digits. Anything else reads as 0; a value out of range as the nearest limit.
int32_t ReadPortNumber(std::string_view text);

// `port` is the container port, or for a service the service port. A port outside 1 to 65535
// fails before anything is sent. The pod is the one that the kind's row says.
Result<ForwardTarget> ResolveTarget(const Context& context, const kube::Client& client,
                                    std::string_view context_name, const ForwardKind& kind,
                                    std::string_view ns, std::string_view name, int64_t port);

// The container port of a pod that a service port's target port names: a number as it is, a
// name by the first port of the pod's main containers that has that name or that number.
Result<uint16_t> PodPortOfTargetPort(JsonView target_port, JsonView pod);

}  // namespace veltrane::streams
