// What the port-forward screens show: the forwards that run, and the ports that can be forwarded.
#pragma once

#include "kube/client.h"
#include "kube/table.h"
#include "services/streams/port_forwards.h"

namespace veltrane::streams {

// A row per forward, in the registry's order.
kube::Table ForwardsTable(const std::vector<Portforward>& forwards);

// The forwards of one kind, or of one object in any context. Fails with "No port-forwards were
// found" when there are none.
Result<std::vector<Portforward>> ForwardsOfKind(const PortForwards& forwards,
                                                std::string_view kind);
Result<std::vector<Portforward>> ForwardsOfObject(const PortForwards& forwards, std::string_view ns,
                                                  std::string_view kind, std::string_view name);

// The ports of a pod's containers, of a workload's pod template, or of a service, each with the
// local port of the forward that runs for it in this context, or 0. Any other kind has no rows.
Result<kube::Table> ListPorts(const Context& context, const kube::Client& client,
                              const PortForwards& forwards, std::string_view context_name,
                              std::string_view ns, std::string_view kind, std::string_view name);

}  // namespace veltrane::streams
