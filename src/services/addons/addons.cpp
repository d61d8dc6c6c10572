#include "services/addons/addons.h"

namespace veltrane::addons {

Result<json::array> Addon::Create(const Context& context, const kube::Client& client,
                                  bool preview) const {
  return RunSteps(context, client, install, preview);
}

Status Addon::Delete(const Context& context, const kube::Client& client) const {
  TRY(RunSteps(context, client, removal));
  return {};
}

ClusterAddon Addon::Get(const Context& context, const kube::Client& client) const {
  return {std::string(probe_name), RunSteps(context, client, probe).has_value()};
}

std::vector<ClusterAddon> ListAddons(const Context& context, const kube::Client& client) {
  std::vector<ClusterAddon> list;
  for (const Addon* addon : {&MetricsServer(), &Operators(), &MetricsScraper()}) {
    list.push_back({std::string(addon->name), addon->Get(context, client).status});
  }
  return list;
}

}  // namespace veltrane::addons
