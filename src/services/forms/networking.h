// The forms of the kinds through which a workload is reached.
#pragma once

#include "base/json.h"
#include "base/record.h"
#include "kube/resource.h"

namespace veltrane::forms {

struct ServicePortsItems0 {
  std::string name;
  int32_t node_port = 0;
  int32_t port = 0;
  std::string protocol;
  int32_t target_port = 0;

  static constexpr std::string_view kProtocols[] = {"TCP"};
  static constexpr auto kRecord =
      Record("ServicePortsItems0",
      Field(&ServicePortsItems0::name, "Name", "name"),
      Field(&ServicePortsItems0::node_port, "NodePort", "nodePort"),
      Field(&ServicePortsItems0::port, "Port", "port"),
      Field(&ServicePortsItems0::protocol, "Protocol", "protocol").Suggest(kProtocols),
      Field(&ServicePortsItems0::target_port, "TargetPort", "targetPort"));
};

struct Service {
  std::string external_name;
  std::string name;
  std::vector<ServicePortsItems0> ports;
  std::string type;

  static constexpr std::string_view kTypes[] = {"ClusterIP", "LoadBalancer", "NodePort",
                                                "ExternalName"};
  static constexpr auto kRecord =
      Record(kube::kServices.kind,
      Field(&Service::external_name, "ExternalName", "externalName"),
      Field(&Service::name, "Name", "name").Required(),
      Field(&Service::ports, "Ports", "ports"),
      Field(&Service::type, "Type", "type").Required().Suggest(kTypes));
};

struct IngressPathsItems0 {
  std::string path;
  std::string service_name;
  int32_t service_port = 0;

  static constexpr auto kRecord =
      Record("IngressPathsItems0",
      Field(&IngressPathsItems0::path, "Path", "path"),
      Field(&IngressPathsItems0::service_name, "ServiceName", "serviceName"),
      Field(&IngressPathsItems0::service_port, "ServicePort", "servicePort"));
};

struct Ingress {
  std::string host;
  std::string name;
  std::vector<IngressPathsItems0> paths;

  static constexpr auto kRecord = Record(kube::kIngresses.kind,
      Field(&Ingress::host, "Host", "host").Required(),
      Field(&Ingress::name, "Name", "name").Required(),
      Field(&Ingress::paths, "Paths", "paths"));
};

// Whatever its type, the service selects the pods of the workload that has its name.
json::object Build(const Service& form);

// A rule for each path, all with the one host.
json::object Build(const Ingress& form);

}  // namespace veltrane::forms
