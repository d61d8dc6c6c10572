// How much CPU and memory something uses, and of how much. Amounts are added exactly, and each
// figure is rounded up once. Nothing here talks to a cluster.
#pragma once

#include <optional>

#include "base/record.h"
#include "kube/quantity.h"
#include "services/cluster/metadata.h"

namespace veltrane::metrics {

using cluster::Metadata;

// Millicores and millions of bytes, or whole percent.
struct Usage {
  std::optional<int64_t> cpu;
  std::optional<int64_t> memory;

  static constexpr auto kRecord =
      Record("Usage",
      Field(&Usage::cpu, "CPU", "cpu").OmitEmpty(),
      Field(&Usage::memory, "Memory", "memory").OmitEmpty());
};

struct UsageMetric {
  Metadata metadata;
  Usage usage;
  Usage total;
  Usage usage_percentage;  // a figure is absent when its total is 0

  static constexpr auto kRecord =
      Record("UsageMetric",
      Field(&UsageMetric::metadata, "Metadata", "metadata"),
      Field(&UsageMetric::usage, "Usage", "usage"),
      Field(&UsageMetric::total, "Total", "total"),
      Field(&UsageMetric::usage_percentage, "UsagePercentage", "percentage"));
};

// CPU and memory before any rounding.
struct Amounts {
  kube::Quantity cpu;
  kube::Quantity memory;

  Amounts& operator+=(const Amounts& other);
};

// The limits of a pod's containers, added up. Init containers do not count, and a limit that is
// not set is zero.
Result<Amounts> PodLimits(JsonView pod);

Result<Amounts> NodeCapacity(JsonView node);

// The figures of a pod, or of a workload's pods together. The percentages are those of the rounded
// figures.
UsageMetric MetricPods(Metadata metadata, const Amounts& usage, const Amounts& limits);

// Like MetricPods, but the memory percentage is taken before rounding to millions of bytes.
UsageMetric MetricNode(Metadata metadata, const Amounts& usage, const Amounts& capacity);

}  // namespace veltrane::metrics
