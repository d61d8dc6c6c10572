// The add-ons that the server can install into a cluster, as tables for RunSteps.
#pragma once

#include "services/addons/cluster_addon.h"
#include "services/addons/steps.h"

namespace veltrane::addons {

struct Addon {
  // An install is not atomic: what a failed one has made stays.
  Result<json::array> Create(const Context& context, const kube::Client& client,
                             bool preview) const;

  // An object that is gone already is a failure, after all the others have been deleted.
  Status Delete(const Context& context, const kube::Client& client) const;

  // Never fails: an object that cannot be read, for whatever reason, counts as absent.
  ClusterAddon Get(const Context& context, const kube::Client& client) const;

  std::string_view name;
  // What Get calls it, where that differs.
  std::string_view probe_name = name;
  Steps install;
  Steps removal;
  Steps probe;
};

// Serves the resource-metrics API. Present while that API is registered, by whomever.
const Addon& MetricsServer();

// Keeps short histories of usage. Present while its Service exists. Its namespace is never deleted.
const Addon& MetricsScraper();

// The Operator Lifecycle Manager. Present while all its objects exist. An install answers its five
// definitions alone. A removal deletes the namespaces "olm" and "operators" with all that they
// hold.
const Addon& Operators();

// The presence of each of the three, under its `name`.
std::vector<ClusterAddon> ListAddons(const Context& context, const kube::Client& client);

}  // namespace veltrane::addons
