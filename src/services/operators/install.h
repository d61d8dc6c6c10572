// Installs and uninstalls operators by subscribing to their packages.
//
// An operator that can watch every namespace needs a Subscription alone. Any other gets a full
// install: a namespace, the Subscription in it, and an OperatorGroup that targets it. Nothing is
// recorded: an uninstall tells the two apart by the package's manifest as it is by then.
//
// Nothing changes unless the manifest, and for an uninstall the Subscription, can be read. After
// that every step runs, none is undone, and the first failure is returned. What a full install
// finds in place is no failure, nor what an uninstall finds gone, unless that is a definition.
#pragma once

#include "base/record.h"
#include "kube/client.h"

namespace veltrane::operators {

struct OperatorOptions {
  bool install_mode = false;
  std::string install_namespace;
  std::string channel;
  std::string approval_strategy;

  static constexpr auto kRecord =
      Record("OperatorOptions",
      Field(&OperatorOptions::install_mode, "InstallMode", "mode")
          .Describe("Let the server choose the namespace"),
      Field(&OperatorOptions::install_namespace, "InstallNamespace", "namespace"),
      Field(&OperatorOptions::channel, "Channel", "channel"),
      Field(&OperatorOptions::approval_strategy, "ApprovalStrategy", "approval"));
};

// Follows the default channel as "my-<package>", in "operators" or in the namespace "my-<package>".
Status InstallOperator(const Context& context, const kube::Client& client,
                       std::string_view package);

// The Subscription bears the package's name, as does the namespace of a full install if the server
// chooses it.
Status InstallOperatorWithOptions(const Context& context, const kube::Client& client,
                                  std::string_view package, const OperatorOptions& options);

// Undoes InstallOperator. With `delete_crds`, the definitions that the subscribed channel owns go
// too, and with them every object of their kinds.
Status DeleteInstallOperator(const Context& context, const kube::Client& client,
                             std::string_view package, bool delete_crds);

// Undoes InstallOperatorWithOptions likewise. The namespace goes only if it bears the package's
// name: any other was the caller's choice, and may hold more than the operator.
Status DeleteInstallOperatorOptions(const Context& context, const kube::Client& client,
                                    std::string_view ns, std::string_view package,
                                    bool delete_crds);

}  // namespace veltrane::operators
