#include "services/metrics/readings.h"

#include "base/record_json.h"
#include "kube/list.h"

namespace veltrane::metrics {
namespace {

using kube::Request;

struct UsageTexts {
  std::string cpu;
  std::string memory;

  static constexpr auto kRecord =
      Record("UsageTexts",
      Field(&UsageTexts::cpu, "CPU", "cpu"),
      Field(&UsageTexts::memory, "Memory", "memory"));
};

// The reading of a node, or of one container of a pod.
struct MetricItem {
  UsageTexts usage;

  static constexpr auto kRecord = Record("MetricItem",
      Field(&MetricItem::usage, "Usage", "usage"));

  // Unlike a limit, a usage that is missing is not zero but a failure.
  Reading Sum() const {
    Amounts amounts;
    amounts.cpu = TRY(kube::Quantity::Parse(usage.cpu));
    amounts.memory = TRY(kube::Quantity::Parse(usage.memory));
    return amounts;
  }
};

struct PodMetricItem {
  std::vector<MetricItem> containers;

  static constexpr auto kRecord =
      Record("PodMetricItem",
      Field(&PodMetricItem::containers, "Containers", "containers"));

  Reading Sum() const {
    Amounts amounts;
    for (const MetricItem& container : containers) amounts += TRY(container.Sum());
    return amounts;
  }
};

template <IsRecord Item>
Result<Reading> DecodeAs(const json::value& source) {
  Item item;
  TRY(DecodeInto(source, item));
  return Result<Reading>(std::in_place, item.Sum());
}

// An item of the wrong shape fails its whole list, whereas a bad quantity spoils one Reading.
Result<Reading> DecodeReading(kube::Resource measured, const json::value& item) {
  return measured.plural == kube::kPods.plural ? DecodeAs<PodMetricItem>(item)
                                               : DecodeAs<MetricItem>(item);
}

kube::Resource ReadingsOf(kube::Resource measured) {
  return {"metrics.k8s.io", "v1beta1", measured.plural};
}

// Neither a namespace nor a name can hold a slash.
std::string KeyOf(const Metadata& object) { return object.ns + "/" + object.name; }

}  // namespace

Result<Amounts> GetReading(const Context& context, const kube::Client& client,
                           kube::Resource measured, std::string_view ns, std::string_view name) {
  const json::value item = TRY(client.Fetch(context, Request::Get(ReadingsOf(measured), ns, name)));
  return TRY(DecodeReading(measured, item));
}

Result<Readings> Readings::List(const Context& context, const kube::Client& client,
                                kube::Resource measured, std::string_view ns) {
  Readings readings;
  const auto add = [&](const json::value& item) -> Status {
    auto reading = TRY(DecodeReading(measured, item));
    readings.by_object_.try_emplace(KeyOf(MetadataOf(item)), std::move(reading));
    return {};
  };
  TRY(kube::ForEachItem(context, client, Request::List(ReadingsOf(measured), ns), add));
  return readings;
}

const Reading* Readings::Find(const Metadata& object) const {
  const auto found = by_object_.find(KeyOf(object));
  return found == by_object_.end() ? nullptr : &found->second;
}

Metadata MetadataOf(JsonView object) {
  return {object["metadata"]["name"].Text(), object["metadata"]["namespace"].Text()};
}

}  // namespace veltrane::metrics
