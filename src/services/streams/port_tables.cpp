#include "services/streams/port_tables.h"

#include <algorithm>

#include "kube/request.h"
#include "services/streams/forward_kinds.h"

namespace veltrane::streams {
namespace {

using kube::TableColumn;

constexpr std::string_view kLocalPort = "The local port where the container port is forwarded to.";
constexpr std::string_view kPortName = "Name of the port";
constexpr std::string_view kProtocol = "Protocol for port. Must be UDP, TCP, or SCTP.";

std::vector<TableColumn> Columns(
    std::initializer_list<std::pair<std::string_view, std::string_view>> high,
    std::initializer_list<std::pair<std::string_view, std::string_view>> low) {
  std::vector<TableColumn> columns;
  for (const auto& [name, description] : high)
    columns.push_back({.name = std::string(name), .description = std::string(description)});
  for (const auto& [name, description] : low) {
    columns.push_back(
        {.name = std::string(name), .description = std::string(description), .priority = 1});
  }
  return columns;
}

std::vector<TableColumn> ForwardColumns() {
  return Columns(
      {{"Name", "The resource name where the port is forwarded from (e.g. the pod name)."},
       {"Context", "The context where the port is forwarded from."},
       {"Namespace", "The namespace where the port is forwarded from."},
       {"Container Port", "The container port that is forwarded."},
       {"Local Port", kLocalPort}},
      {{"Pod Name", "The pod that is port-forwarded."},
       {"Kind", "The resource kind where the port is forwarded from."},
       {"Service Port",
        "The service port where the port is forwarded from, used by service port-forwarding "
        "only."}});
}

std::vector<TableColumn> ContainerPortColumns() {
  return Columns(
      {{"Container Port",
        "Number of port to expose on the pod's IP address. This must be a valid port number, 0 < "
        "x < 65536."},
       {"Port Name", kPortName},
       {"Protocol", kProtocol},
       {"Local Port", kLocalPort}},
      {{"Host IP", "What host IP to bind the external port to."},
       {"Host Port",
        "Number of port to expose on the host. If specified, this must be a valid port number, 0 "
        "< x < 65536. If HostNetwork is specified, this must match ContainerPort. Most "
        "containers do not need this."}});
}

std::vector<TableColumn> ServicePortColumns() {
  return Columns(
      {{"Port", "The port that will be exposed by this service."},
       {"Target Port",
        "Number or name of the port to access on the pods targeted by the service. Number must "
        "be in the range 1 to 65535. Name must be an IANA_SVC_NAME. If this is a string, it will "
        "be looked up as a named port in the target Pod's container ports. If this is not "
        "specified, the value of the 'port' field is used (an identity map). This field is "
        "ignored for services with clusterIP=None, and should be omitted or set equal to the "
        "'port' field."},
       {"Port Name", kPortName},
       {"Protocol", kProtocol},
       {"Local Port", kLocalPort}},
      {{"Node Port",
        "The port on each node on which this service is exposed when type=NodePort or "
        "LoadBalancer. Usually assigned by the system. If specified, it will be allocated to the "
        "service if unused or else creation of the service will fail. Default is to "
        "auto-allocate a port if the ServiceType of this Service requires one."},
       {"App Protocol",
        "The application protocol for this port. This field follows standard Kubernetes label "
        "syntax. Un-prefixed names are reserved for IANA standard service names (as per "
        "RFC-6335 and http://www.iana.org/assignments/service-names). Non-standard protocols "
        "should use prefixed names such as mycompany.com/my-custom-protocol. Field can be "
        "enabled with ServiceAppProtocol feature gate."}});
}

Result<std::vector<Portforward>> Matching(const PortForwards& forwards, auto&& wanted) {
  std::vector<Portforward> found;
  std::ranges::copy_if(forwards.List(), std::back_inserter(found), wanted);
  if (found.empty()) return Fail("No port-forwards were found");
  return found;
}

json::value Text(std::string_view text) { return json::value(json::string(text)); }

// A row for each port of the service spec, each with the local port that `local_port` gives.
void AddServicePorts(kube::Table& table, JsonView spec, std::string_view ns, auto&& local_port) {
  table.columns = ServicePortColumns();
  for (const JsonView port : spec["ports"].Items()) {
    const JsonView target = port["targetPort"];
    const int64_t number = port["port"].Int();
    const std::string_view port_name = port["name"].TextView();
    json::value app_protocol = nullptr;
    if (port["appProtocol"].IsText()) app_protocol = Text(port["appProtocol"].TextView());
    table.AddRow({number, target.IsText() ? Text(target.TextView()) : json::value(target.Int()),
                  Text(port_name.empty() ? "<none>" : port_name), Text(port["protocol"].TextView()),
                  local_port(number), port["nodePort"].Int(), app_protocol},
                 kube::PartialObjectMetadata(fmt::format("{}", number), ns));
  }
}

// A row for each port of the pod spec's containers, then of its init containers.
void AddContainerPorts(kube::Table& table, JsonView spec, std::string_view ns, auto&& local_port) {
  for (const std::string_view containers : {"containers", "initContainers"}) {
    for (const JsonView container : spec[containers].Items()) {
      for (const JsonView port : container["ports"].Items()) {
        const int64_t number = port["containerPort"].Int();
        table.AddRow({number, Text(port["name"].TextView()), Text(port["protocol"].TextView()),
                      local_port(number), Text(port["hostIP"].TextView()), port["hostPort"].Int()},
                     kube::PartialObjectMetadata(fmt::format("{}", number), ns));
      }
    }
  }
}

}  // namespace

kube::Table ForwardsTable(const std::vector<Portforward>& forwards) {
  auto table = kube::Table::WithColumns(ForwardColumns());
  table.rows.reset();
  for (const Portforward& forward : forwards) {
    json::value service_port = nullptr;
    if (forward.service_port) service_port = *forward.service_port;
    table.AddRow(
        {Text(forward.name), Text(forward.context), Text(forward.ns), Text(forward.container_port),
         forward.local_port, Text(forward.pod_name), Text(forward.kind), service_port},
        kube::PartialObjectMetadata(forward.name, forward.ns));
  }
  return table;
}

Result<std::vector<Portforward>> ForwardsOfKind(const PortForwards& forwards,
                                                std::string_view kind) {
  return Matching(forwards, [&](const Portforward& f) { return f.kind == kind; });
}

Result<std::vector<Portforward>> ForwardsOfObject(const PortForwards& forwards, std::string_view ns,
                                                  std::string_view kind, std::string_view name) {
  return Matching(forwards, [&](const Portforward& f) {
    return f.ns == ns && f.kind == kind && f.name == name;
  });
}

Result<kube::Table> ListPorts(const Context& context, const kube::Client& client,
                              const PortForwards& forwards, std::string_view context_name,
                              std::string_view ns, std::string_view kind, std::string_view name) {
  auto table = kube::Table::WithColumns(ContainerPortColumns());
  table.rows.reset();
  const auto local_port = [&](int64_t port) {
    return forwards.LocalPort(ForwardKey(context_name, ns, kind, name, fmt::format("{}", port)));
  };

  const ForwardKind* forwardable = FindForwardKind(kind);
  if (forwardable == nullptr) return table;
  const auto object =
      TRY(client.Fetch(context, kube::Request::Get(forwardable->resource, ns, name)));
  const JsonView spec = JsonView(object)["spec"];
  switch (forwardable->ports) {
    case PortsIn::kServiceSpec:
      AddServicePorts(table, spec, ns, local_port);
      break;
    case PortsIn::kPodSpec:
      AddContainerPorts(table, spec, ns, local_port);
      break;
    case PortsIn::kPodTemplate:
      AddContainerPorts(table, spec["template"]["spec"], ns, local_port);
      break;
  }
  return table;
}

}  // namespace veltrane::streams
