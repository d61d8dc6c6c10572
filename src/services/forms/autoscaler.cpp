#include "services/forms/autoscaler.h"

#include "kube/resource.h"
#include "services/forms/object.h"

namespace veltrane::forms {

json::object Build(const HorizontalPodAutoscaler& form) {
  // A target in a version that the cluster does not serve is accepted, and then never scaled.
  const auto target = Object({{"kind", kube::kDeployments.kind},
                              {"name", form.name},
                              {"apiVersion", kube::kDeployments.ApiVersion()}});
  return SpecAndStatus({{"scaleTargetRef", target},
                        {"minReplicas", form.min},
                        {"maxReplicas", form.max},
                        {"targetCPUUtilizationPercentage", form.cpu_percentage}},
                       {{"currentReplicas", 0}, {"desiredReplicas", 0}});
}

}  // namespace veltrane::forms
