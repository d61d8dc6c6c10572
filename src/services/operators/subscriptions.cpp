/*
 * Reads Subscriptions from the cluster as records, singly or as a list, and derives an operator's
 * status from whether one can be read. Both kinds of read pass through ToSubscription, so a
 * failure they return comes from the request and not from odd content.
 */
#include "services/operators/subscriptions.h"

#include "base/record_json.h"
#include "kube/list.h"
#include "services/addons/lifecycle_manager.h"

namespace veltrane::operators {
namespace {

using addons::olm::kSubscriptions;
using kube::Request;

// Ignores the decoding status, so that one object with a value of the wrong type does not fail a
// whole listing.
Subscription ToSubscription(json::object object) {
  Subscription subscription;
  (void)DecodeInto(json::value(std::move(object)), subscription);
  return subscription;
}

}  // namespace

std::string PlainName(std::string_view package) { return fmt::format("my-{}", package); }

Result<std::vector<Subscription>> ListSubscriptionsManagement(const Context& context,
                                                              const kube::Client& client) {
  auto items = TRY(kube::FetchItems(context, client, Request::List(kSubscriptions, "")));
  std::vector<Subscription> subscriptions;
  subscriptions.reserve(items.size());
  // The objects are moved out, which leaves `items` spent after the loop.
  for (json::object& item : items) subscriptions.push_back(ToSubscription(std::move(item)));
  return subscriptions;
}

Result<Subscription> GetSubscription(const Context& context, const kube::Client& client,
                                     std::string_view ns, std::string_view name) {
  auto object = TRY(client.Fetch(context, Request::Get(kSubscriptions, ns, name)));
  return ToSubscription(std::move(object));
}

addons::ClusterAddon GetOperatorManagementStatus(const Context& context, const kube::Client& client,
                                                 std::string_view ns, std::string_view package) {
  const std::string name = PlainName(package);
  // Any failure reads as not installed: a refused or broken request looks the same as a missing
  // Subscription.
  return {name, GetSubscription(context, client, ns, name).has_value()};
}

}  // namespace veltrane::operators
