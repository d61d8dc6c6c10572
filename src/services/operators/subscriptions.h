// Reads the Subscriptions of the Operator Lifecycle Manager.
#pragma once

#include <vector>

#include "kube/client.h"
#include "services/addons/cluster_addon.h"
#include "services/cluster/metadata.h"

namespace veltrane::operators {

using cluster::Metadata;

struct Specifications {
  std::string channel;
  std::string name;  // of the package
  std::string source;
  std::string source_namespace;
  std::string install_plan_approval;

  static constexpr auto kRecord = Record("Specifications",
      Field(&Specifications::channel, "Channel", "channel"),
      Field(&Specifications::name, "Name", "name"),
      Field(&Specifications::source, "Source", "source"),
      Field(&Specifications::source_namespace, "SourceNamespace", "sourceNamespace"),
      Field(&Specifications::install_plan_approval, "InstallPlanApproval", "installPlanApproval"));
};

// Of one that is read, nothing else is kept, and a value of the wrong type reads as empty.
struct Subscription {
  std::string api_version;
  std::string kind;
  Metadata metadata;
  Specifications spec;

  static constexpr auto kRecord =
      Record("Subscription",
      Field(&Subscription::api_version, "APIVersion", "apiVersion"),
      Field(&Subscription::kind, "Kind", "kind"),
      Field(&Subscription::metadata, "Metadata", "metadata"),
      Field(&Subscription::spec, "Specifications", "spec"));
};

// "my-<package>": what an install without options calls its Subscription.
std::string PlainName(std::string_view package);

// Those of all namespaces.
Result<std::vector<Subscription>> ListSubscriptionsManagement(const Context& context,
                                                              const kube::Client& client);

Result<Subscription> GetSubscription(const Context& context, const kube::Client& client,
                                     std::string_view ns, std::string_view name);

// Whether the Subscription of the package's PlainName can be read. Never fails, and never sees an
// operator that was installed with options.
addons::ClusterAddon GetOperatorManagementStatus(const Context& context, const kube::Client& client,
                                                 std::string_view ns, std::string_view package);

}  // namespace veltrane::operators
