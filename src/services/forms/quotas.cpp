#include "services/forms/quotas.h"

#include "kube/quantity.h"
#include "services/forms/object.h"

namespace veltrane::forms {
namespace {

// From the name of a resource to its quantity.
using ResourceList = std::map<std::string, std::string>;

Status Put(ResourceList& list, const std::string& resource, std::string_view quantity) {
  list[resource] = TRY(kube::Quantity::Parse(quantity)).Text();
  return {};
}

Result<ResourceList> CpuAndMemory(std::string_view cpu, std::string_view memory) {
  ResourceList list;
  if (!cpu.empty()) TRY(Put(list, "cpu", cpu));
  if (!memory.empty()) TRY(Put(list, "memory", memory));
  return list;
}

Result<json::object> PodLimits(const LimitRange& form) {
  const auto min = TRY(CpuAndMemory(form.pod_cpu_min, form.pod_memory_min));
  const auto max = TRY(CpuAndMemory(form.pod_cpu_max, form.pod_memory_max));
  return Object({{"type", "Pod"}, IfSet("max", max), IfSet("min", min)});
}

Result<json::object> ContainerLimits(const LimitRange& form) {
  const auto min = TRY(CpuAndMemory(form.container_cpu_min, form.container_memory_min));
  const auto max = TRY(CpuAndMemory(form.container_cpu_max, form.container_memory_max));
  const auto limit = TRY(CpuAndMemory(form.container_cpu_default, form.container_memory_default));
  const auto request =
      TRY(CpuAndMemory(form.container_cpu_default_request, form.container_memory_default_request));
  const auto ratio = TRY(CpuAndMemory(form.container_cpu_max_limit_request_ratio,
                                      form.container_memory_max_limit_request_ratio));
  return Object({{"type", "Container"},
                 IfSet("max", max),
                 IfSet("min", min),
                 IfSet("default", limit),
                 IfSet("defaultRequest", request),
                 IfSet("maxLimitRequestRatio", ratio)});
}

}  // namespace

Result<json::object> Build(const ResourceQuota& form) {
  ResourceList hard;
  for (const auto& [key, value] : form.hard) TRY(Put(hard, key, value));
  return SpecAndStatus({IfSet("hard", hard)});
}

Result<json::object> Build(const LimitRange& form) {
  json::array limits;
  limits.push_back(TRY(PodLimits(form)));
  limits.push_back(TRY(ContainerLimits(form)));
  return Object({{"spec", Object({{"limits", limits}})}});
}

}  // namespace veltrane::forms
