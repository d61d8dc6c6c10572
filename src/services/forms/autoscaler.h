// The form of an autoscaler.
#pragma once

#include "base/json.h"
#include "base/record.h"
#include "kube/resource.h"

namespace veltrane::forms {

struct HorizontalPodAutoscaler {
  int32_t cpu_percentage = 0;
  int32_t max = 0;
  int32_t min = 0;
  std::string name;

  static constexpr auto kRecord =
      Record(kube::kHorizontalPodAutoscalers.kind,
      Field(&HorizontalPodAutoscaler::cpu_percentage, "CPUPercentage", "cpuPercentage"),
      Field(&HorizontalPodAutoscaler::max, "Max", "max"),
      Field(&HorizontalPodAutoscaler::min, "Min", "min"),
      Field(&HorizontalPodAutoscaler::name, "Name", "name").Required());
};

// It scales the deployment that has its name. The numbers are sent as they came, zeros included.
json::object Build(const HorizontalPodAutoscaler& form);

}  // namespace veltrane::forms
