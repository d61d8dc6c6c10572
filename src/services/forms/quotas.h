// The forms that limit what a namespace may use. Quantities are written in their canonical form;
// the first text that is no quantity fails with the parser's error.
#pragma once

#include "base/json.h"
#include "base/record.h"
#include "kube/resource.h"

namespace veltrane::forms {

struct ResourceQuotaHardItems {
  // Kubernetes' name for what is limited, such as "pods" or "requests.cpu".
  std::string key;
  // Raw text such as "10" or "4Gi". The record does not parse it, so a text that is no quantity is
  // only found by Build.
  std::string value;

  static constexpr auto kRecord =
      Record("ResourceQuotaHardItems",
      Field(&ResourceQuotaHardItems::key, "Key", "key"),
      Field(&ResourceQuotaHardItems::value, "Value", "value"));
};

// The limits are a list of pairs and not a map, so one key may occur twice and the order of the
// entries carries meaning.
struct ResourceQuota {
  // {"pods", "5"} followed by {"pods", "10"} therefore limits the namespace to 10 pods.
  std::vector<ResourceQuotaHardItems> hard;  // of two with one key, the later counts
  std::string name;

  // The record's name comes from the resource's own kind, so the two cannot drift apart. Only the
  // name is marked as required.
  static constexpr auto kRecord =
      Record(kube::kResourceQuotas.kind,
      Field(&ResourceQuota::hard, "Hard", "hard"),
      Field(&ResourceQuota::name, "Name", "name").Required());
};

// An empty text sets no limit. Of a pod's values only the minima and the maxima are used.
struct LimitRange {
  std::string name;
  // The limit Kubernetes gives a container that states none; the next field is the same for its
  // request.
  std::string container_cpu_default;
  std::string container_cpu_default_request;
  // The most that a container's limit may be.
  std::string container_cpu_max;
  // How many times its request a container's limit may be: with "4", a request of 250m allows a
  // limit of up to 1 CPU.
  std::string container_cpu_max_limit_request_ratio;
  // The least that a container may request.
  std::string container_cpu_min;
  std::string container_memory_default;
  std::string container_memory_default_request;
  std::string container_memory_max;
  std::string container_memory_max_limit_request_ratio;
  std::string container_memory_min;
  std::string pod_cpu_default;
  std::string pod_cpu_default_request;
  // A pod's bounds apply to the sum over its containers: two containers limited to 500m each need
  // a maximum of at least 1.
  std::string pod_cpu_max;
  std::string pod_cpu_max_limit_request_ratio;
  std::string pod_cpu_min;
  std::string pod_memory_default;
  std::string pod_memory_default_request;
  std::string pod_memory_max;
  std::string pod_memory_max_limit_request_ratio;
  std::string pod_memory_min;

  // The two texts of a field are spelled differently ("CPU" in the first, "Cpu" in the JSON key),
  // so neither can be derived from the other by changing the first letter alone. The quantities
  // are not marked as required, because an empty one is a valid way to set no limit.
  static constexpr auto kRecord = Record(kube::kLimitRanges.kind,
      Field(&LimitRange::name, "Name", "name").Required(),
      Field(&LimitRange::container_cpu_default,
            "SpecContainerCPUDefault", "specContainerCpuDefault"),
      Field(&LimitRange::container_cpu_default_request,
            "SpecContainerCPUDefaultRequest", "specContainerCpuDefaultRequest"),
      Field(&LimitRange::container_cpu_max, "SpecContainerCPUMax", "specContainerCpuMax"),
      Field(&LimitRange::container_cpu_max_limit_request_ratio,
            "SpecContainerCPUMaxLimitRequestRatio", "specContainerCpuMaxLimitRequestRatio"),
      Field(&LimitRange::container_cpu_min, "SpecContainerCPUMin", "specContainerCpuMin"),
      Field(&LimitRange::container_memory_default,
            "SpecContainerMemoryDefault", "specContainerMemoryDefault"),
      Field(&LimitRange::container_memory_default_request,
            "SpecContainerMemoryDefaultRequest", "specContainerMemoryDefaultRequest"),
      Field(&LimitRange::container_memory_max, "SpecContainerMemoryMax", "specContainerMemoryMax"),
      Field(&LimitRange::container_memory_max_limit_request_ratio,
            "SpecContainerMemoryMaxLimitRequestRatio", "specContainerMemoryMaxLimitRequestRatio"),
      Field(&LimitRange::container_memory_min, "SpecContainerMemoryMin", "specContainerMemoryMin"),
      Field(&LimitRange::pod_cpu_default, "SpecPodCPUDefault", "specPodCpuDefault"),
      Field(&LimitRange::pod_cpu_default_request,
            "SpecPodCPUDefaultRequest", "specPodCpuDefaultRequest"),
      Field(&LimitRange::pod_cpu_max, "SpecPodCPUMax", "specPodCpuMax"),
      Field(&LimitRange::pod_cpu_max_limit_request_ratio,
            "SpecPodCPUMaxLimitRequestRatio", "specPodCpuMaxLimitRequestRatio"),
      Field(&LimitRange::pod_cpu_min, "SpecPodCPUMin", "specPodCpuMin"),
      Field(&LimitRange::pod_memory_default, "SpecPodMemoryDefault", "specPodMemoryDefault"),
      Field(&LimitRange::pod_memory_default_request,
            "SpecPodMemoryDefaultRequest", "specPodMemoryDefaultRequest"),
      Field(&LimitRange::pod_memory_max, "SpecPodMemoryMax", "specPodMemoryMax"),
      Field(&LimitRange::pod_memory_max_limit_request_ratio,
            "SpecPodMemoryMaxLimitRequestRatio", "specPodMemoryMaxLimitRequestRatio"),
      Field(&LimitRange::pod_memory_min, "SpecPodMemoryMin", "specPodMemoryMin"));
};

// A Result, unlike the Build functions of the workload forms, because the quantities are parsed
// here and may fail.
Result<json::object> Build(const ResourceQuota& form);
Result<json::object> Build(const LimitRange& form);

}  // namespace veltrane::forms
