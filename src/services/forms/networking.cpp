#include "services/forms/networking.h"

#include "services/forms/object.h"

namespace veltrane::forms {

json::object Build(const Service& form) {
  json::array ports;
  for (const auto& port : form.ports) {
    ports.push_back(Object({IfSet("name", port.name),
                            IfSet("protocol", port.protocol),
                            {"port", port.port},
                            {"targetPort", port.target_port},
                            IfSet("nodePort", port.node_port)}));
  }
  return SpecAndStatus({IfSet("ports", ports),
                        {"selector", AppLabel(form.name)},
                        {"type", form.type},
                        IfSet("externalName", form.external_name)},
                       {{"loadBalancer", Object()}});
}

json::object Build(const Ingress& form) {
  json::array rules;
  for (const auto& [path, service, port] : form.paths) {
    const auto backend = Object({IfSet("serviceName", service), {"servicePort", port}});
    const auto paths = ListOf(Object({IfSet("path", path), {"backend", backend}}));
    rules.push_back(Object({{"host", form.host}, {"http", Object({{"paths", paths}})}}));
  }
  return SpecAndStatus({IfSet("rules", rules)}, {{"loadBalancer", Object()}});
}

}  // namespace veltrane::forms
