/*
 * Creates and deletes Subscriptions together with the namespace, OperatorGroup and definitions
 * that belong to them. Each public function reads the package's manifest first, settles the name
 * and namespace of the Subscription, and leaves the writing to Install or Uninstall. In both,
 * SupportsAllNamespaces chooses between handling the Subscription alone and handling the namespace
 * and group as well. Where several steps run in a row, FirstFailure collects their results, so a
 * failed step does not stop the next.
 */
#include "services/operators/install.h"

#include <set>

#include "base/first_failure.h"
#include "base/log.h"
#include "base/record_json.h"
#include "base/text.h"
#include "kube/refusal.h"
#include "services/addons/lifecycle_manager.h"
#include "services/cluster/namespaces.h"
#include "services/operators/package_manifest.h"
#include "services/operators/subscriptions.h"

namespace veltrane::operators {
namespace {

namespace olm = addons::olm;
using kube::Request;

// The name is fixed because nothing records it: Uninstall deletes the group by the same constant
// that the template used.
constexpr std::string_view kOperatorGroupName = "operatorgroup";

// The namespace of an operator for which the caller names none: the shared one, or else `own`.
std::string ChooseNamespace(const PackageManifest& manifest, std::string_view own) {
  return std::string(manifest.SupportsAllNamespaces() ? olm::kOperatorsNamespace : own);
}

// Shared by InstallOperator and DeleteInstallOperator, so that the second looks where the first
// installed. It does so only while the manifest gives the same answer: for the package "foo" the
// name is "my-foo" either way, but the namespace depends on the manifest.
Metadata PlainPlace(const PackageManifest& manifest, std::string_view package) {
  const std::string name = PlainName(package);
  return {name, ChooseNamespace(manifest, name)};
}

// The catalog source is fixed here and not taken from the manifest, so installs with and without
// options subscribe to the same one.
Subscription SubscriptionTemplate(Metadata place, std::string_view package, std::string channel,
                                  std::string approval) {
  return {.api_version = "operators.coreos.com/v1alpha1",
          .kind = "Subscription",
          .metadata = std::move(place),
          .spec = {.channel = std::move(channel),
                   .name = std::string(package),
                   .source = std::string(olm::kCatalogSource),
                   .source_namespace = std::string(olm::kNamespace),
                   .install_plan_approval = std::move(approval)}};
}

json::object OperatorGroupTemplate(const std::string& ns) {
  json::object group{{"apiVersion", "operators.coreos.com/v1"}, {"kind", "OperatorGroup"}};
  group["metadata"] = ToJson(Metadata{std::string(kOperatorGroupName), ns});
  // The list holds just the group's own namespace, which limits the operator to watching the
  // namespace it runs in.
  ObjectAt(group, {"spec"})["targetNamespaces"].emplace_array().emplace_back(ns);
  return group;
}

Status Install(const Context& context, const kube::Client& client, const PackageManifest& manifest,
               const Subscription& subscription) {
  // The Subscription's namespace decides where everything else goes, so the group always lands
  // beside it.
  const std::string& ns = subscription.metadata.ns;
  const auto create = [&](kube::Resource resource, RawJson object) {
    return client.Relay(context, Request::Create(resource, ns, std::move(object.text)));
  };
  if (manifest.SupportsAllNamespaces()) {
    // A Subscription that already exists is a failure on this branch, unlike below.
    TRY(create(olm::kSubscriptions, ToRawJson(subscription)));
    return {};
  }
  // Forgiving what exists lets an interrupted install be repeated to fill in what is missing. An
  // existing Subscription stays as it is and does not take on a new channel or approval.
  FirstFailure failure(kube::IsAlreadyExists);
  // The namespace must come first, as the other two objects are created inside it.
  failure.Note(cluster::CreateNamespace(context, client, {ns}));
  failure.Note(create(olm::kSubscriptions, ToRawJson(subscription)));
  failure.Note(create(olm::kOperatorGroups, ToRawJson(OperatorGroupTemplate(ns))));
  return failure.status();
}

// "[{Kind name version} ...]"
std::string Describe(const std::vector<Owned>& definitions) {
  std::vector<std::string> entries;
  entries.reserve(definitions.size());
  for (const auto& [kind, name, version] : definitions) {
    entries.push_back(fmt::format("{{{} {} {}}}", kind, name, version));
  }
  return fmt::format("[{}]", Join(entries, " "));
}

Status DeleteDefinitions(const Context& context, const kube::Client& client,
                         const std::vector<Owned>& definitions) {
  // Made without an exception for missing objects, so a definition that is already gone counts as
  // a failure. The others are still deleted.
  FirstFailure failure;
  // A definition is listed once for each of its versions, and a second delete would not find it.
  std::set<std::string_view> seen;
  for (const Owned& owned : definitions) {
    // A definition listed as v1alpha1 and v1 is deleted at the first entry and skipped at the
    // second. The set holds views of the names in `definitions`, which must not change during the
    // loop.
    if (!seen.insert(owned.name).second) continue;
    // Definitions belong to the whole cluster, hence the empty namespace.
    failure.Note(client.Relay(context, Request::Delete(olm::kDefinitions, "", owned.name)));
  }
  return failure.status();
}

struct Removal {
  Metadata place;  // of the Subscription
  // Whether the namespace was made for this operator. It has no effect when the manifest supports
  // all namespaces.
  bool own_namespace = false;
  bool delete_definitions = false;
  bool log_definitions = false;
};

Status Uninstall(const Context& context, const kube::Client& client,
                 const PackageManifest& manifest, const Removal& removal) {
  const auto& [name, ns] = removal.place;
  // Read before the deletion below, because only the Subscription tells which channel, and so
  // which definitions, the operator follows.
  const auto subscription = TRY(GetSubscription(context, client, ns, name));

  FirstFailure failure(kube::IsNotFound);
  failure.Note(client.Relay(context, Request::Delete(olm::kSubscriptions, ns, name)));
  if (!manifest.SupportsAllNamespaces()) {
    failure.Note(
        client.Relay(context, Request::Delete(olm::kOperatorGroups, ns, kOperatorGroupName)));
    // Inside this branch, so removing an operator that watches every namespace never takes the
    // shared namespace with it.
    if (removal.own_namespace) failure.Note(cluster::DeleteNamespace(context, client, ns));
  }

  const CurrentCsvDesc* channel = manifest.GetActiveChannel(subscription.spec.channel);
  // If the manifest no longer lists the subscribed channel, the definitions stay in the cluster
  // and the result does not say so.
  if (!removal.delete_definitions || channel == nullptr) return failure.status();
  if (removal.log_definitions) log::WithSource().Info(Describe(channel->definitions.owned));
  // Kept apart from `failure`, which would forgive a missing definition. The deletion runs even
  // after an earlier step has failed, but that earlier failure is the one returned.
  const Status definitions = DeleteDefinitions(context, client, channel->definitions.owned);
  TRY(failure.status());
  return definitions;
}

}  // namespace

Status InstallOperator(const Context& context, const kube::Client& client,
                       std::string_view package) {
  const auto manifest = TRY(GetPackageManifest(context, client, package));
  // The default channel is written into the Subscription by name, so a later change of the
  // package's default does not move an installed operator.
  return Install(
      context, client, manifest,
      SubscriptionTemplate(PlainPlace(manifest, package), package, manifest.default_channel, ""));
}

Status InstallOperatorWithOptions(const Context& context, const kube::Client& client,
                                  std::string_view package, const OperatorOptions& options) {
  const auto manifest = TRY(GetPackageManifest(context, client, package));
  Metadata place{std::string(package), options.install_namespace};
  // Replaces any namespace the caller gave. Without install_mode the caller's namespace is used as
  // it stands, whatever the manifest supports.
  if (options.install_mode) place.ns = ChooseNamespace(manifest, package);
  return Install(context, client, manifest,
                 SubscriptionTemplate(place, package, options.channel, options.approval_strategy));
}

Status DeleteInstallOperator(const Context& context, const kube::Client& client,
                             std::string_view package, bool delete_crds) {
  const auto manifest = TRY(GetPackageManifest(context, client, package));
  // The place is worked out again from the package. If the operator has a namespace of its own, it
  // is the "my-" one, so it may be deleted.
  return Uninstall(context, client, manifest,
                   {.place = PlainPlace(manifest, package),
                    .own_namespace = true,
                    .delete_definitions = delete_crds});
}

Status DeleteInstallOperatorOptions(const Context& context, const kube::Client& client,
                                    std::string_view ns, std::string_view package,
                                    bool delete_crds) {
  const auto manifest = TRY(GetPackageManifest(context, client, package));
  // The caller's namespace is used directly, so the manifest decides only whether the group and
  // the namespace are removed. With the package "foo", the namespace "foo" may go and "tools"
  // stays.
  return Uninstall(context, client, manifest,
                   {.place = {std::string(package), std::string(ns)},
                    .own_namespace = ns == package,
                    .delete_definitions = delete_crds,
                    .log_definitions = true});
}

}  // namespace veltrane::operators
