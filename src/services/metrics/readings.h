// What pods and nodes use right now, as the cluster's resource-metrics API has measured it.
//
// `measured` is kube::kPods or kube::kNodes. A pod uses what its containers use together.
#pragma once

#include <string>
#include <unordered_map>

#include "kube/client.h"
#include "services/metrics/usage_figures.h"

namespace veltrane::metrics {

// The usage of one pod or node, or the reason why its quantities cannot be read.
using Reading = Result<Amounts>;

// Fails too for an object that has not been measured yet.
Result<Amounts> GetReading(const Context& context, const kube::Client& client,
                           kube::Resource measured, std::string_view ns, std::string_view name);

// The readings of a namespace, or of all, by the object that they belong to.
class Readings {
 public:
  static Result<Readings> List(const Context& context, const kube::Client& client,
                               kube::Resource measured, std::string_view ns);

  // Null for an object that has not been measured. Of two readings, the first counts.
  const Reading* Find(const Metadata& object) const;

 private:
  std::unordered_map<std::string, Reading> by_object_;
};

// The name and the namespace of any object.
Metadata MetadataOf(JsonView object);

}  // namespace veltrane::metrics
