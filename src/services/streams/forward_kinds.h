// The kinds whose objects a local port can be forwarded to. Each row says which pod a forward to
// one of its objects goes to and where the object declares its ports; the start routes, the
// resolution of a target and the listing of ports all follow from the rows, so adding a kind is
// adding a row, and a row that leaves out one of its parts does not compile.
#pragma once

#include "kube/resource.h"

namespace veltrane::streams {

// Which pod a forward to an object goes to.
enum class PodOf {
  kItself,         // the pod that is named, without a look
  kFirstSelected,  // the first pod that the workload selects, whatever its phase
  kFirstReady,     // the service's first running and ready pod, at its service port's target
};

// Where an object declares the ports that can be forwarded.
enum class PortsIn {
  kPodSpec,      // its own containers
  kPodTemplate,  // the containers of its pod template
  kServiceSpec,  // its service ports
};

struct ForwardKind {
  consteval ForwardKind(kube::Resource of, PodOf its_pod, PortsIn its_ports)
      : resource(of), pod(its_pod), ports(its_ports) {}

  kube::Resource resource;
  PodOf pod;
  PortsIn ports;
};

inline constexpr ForwardKind kForwardKinds[] = {
    {kube::kPods, PodOf::kItself, PortsIn::kPodSpec},
    {kube::kDeployments, PodOf::kFirstSelected, PortsIn::kPodTemplate},
    {kube::kStatefulSets, PodOf::kFirstSelected, PortsIn::kPodTemplate},
    {kube::kDaemonSets, PodOf::kFirstSelected, PortsIn::kPodTemplate},
    {kube::kJobs, PodOf::kFirstSelected, PortsIn::kPodTemplate},
    {kube::kServices, PodOf::kFirstReady, PortsIn::kServiceSpec},
};

// The row of the plural, compared exactly; null for a kind that cannot be forwarded to.
constexpr const ForwardKind* FindForwardKind(std::string_view plural) {
  for (const ForwardKind& kind : kForwardKinds) {
    if (kind.resource.plural == plural) return &kind;
  }
  return nullptr;
}

}  // namespace veltrane::streams
