/*
 * Sums the CPU and memory found in pod and node JSON, and turns the sums into whole figures with
 * percentages. Callers add up Amounts first, taking the total from PodLimits or NodeCapacity, and
 * pass usage and total to MetricPods or MetricNode last. Rounding happens only in that last step,
 * so many small containers do not each add a rounding error.
 */
#include "services/metrics/usage_figures.h"

#include <algorithm>

namespace veltrane::metrics {
namespace {

// Drops the fraction and has no ceiling at 100: 1 of 3 gives 33, and 250 of 200 gives 125.
std::optional<int64_t> GetPercentage(int64_t current, int64_t total) {
  if (total == 0) return std::nullopt;
  // In thousandths of a byte, a hundred times a large node's memory is beyond 64 bits.
  const __int128_t percentage = __int128_t{current} * 100 / total;
  // Clamped before the cast, since a quotient beyond 64 bits would come out as an unrelated
  // number.
  return static_cast<int64_t>(std::clamp<__int128_t>(percentage, INT64_MIN, INT64_MAX));
}

Result<Amounts> ReadResourceList(JsonView resources) {
  Amounts amounts;
  amounts.cpu = TRY(kube::Quantity::Read(resources["cpu"]));
  amounts.memory = TRY(kube::Quantity::Read(resources["memory"]));
  return amounts;
}

}  // namespace

Amounts& Amounts::operator+=(const Amounts& other) {
  cpu += other.cpu;
  memory += other.memory;
  return *this;
}

Result<Amounts> PodLimits(JsonView pod) {
  Amounts limits;
  for (const JsonView container : pod["spec"]["containers"].Items()) {
    limits += TRY(ReadResourceList(container["resources"]["limits"]));
  }
  return limits;
}

Result<Amounts> NodeCapacity(JsonView node) { return ReadResourceList(node["status"]["capacity"]); }

UsageMetric MetricPods(Metadata metadata, const Amounts& usage, const Amounts& limits) {
  const int64_t cpu = usage.cpu.MilliValue();
  const int64_t memory = usage.memory.MegaValue();
  const int64_t cpu_total = limits.cpu.MilliValue();
  const int64_t memory_total = limits.memory.MegaValue();
  return {
      .metadata = std::move(metadata),
      .usage = {cpu, memory},
      .total = {cpu_total, memory_total},
      .usage_percentage = {GetPercentage(cpu, cpu_total), GetPercentage(memory, memory_total)},
  };
}

UsageMetric MetricNode(Metadata metadata, const Amounts& usage, const Amounts& capacity) {
  UsageMetric metric = MetricPods(std::move(metadata), usage, capacity);
  // Replaces the memory figure alone. For 0.6 of 1.5 million bytes the rounded figures, 1 of 2,
  // would give 50 percent, and these give 40.
  metric.usage_percentage.memory =
      GetPercentage(usage.memory.MilliValue(), capacity.memory.MilliValue());
  return metric;
}

}  // namespace veltrane::metrics
