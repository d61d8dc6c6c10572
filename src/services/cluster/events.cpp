#include "services/cluster/events.h"

#include "kube/list.h"

namespace veltrane::cluster {
namespace {

kube::ListOptions About(std::string_view ns, std::string_view uid) {
  return {.field_selector = kube::FieldEquals("involvedObject.uid", uid) + "," +
                            kube::FieldEquals("involvedObject.namespace", ns)};
}

}  // namespace

Result<RawJson> ListEvents(const Context& context, const kube::Client& client, std::string_view ns,
                           std::string_view uid) {
  const auto request = kube::Request::List(kube::kEvents, ns, About(ns, uid));
  return Explain("failed to list events", kube::RelayItems(context, client, request));
}

Result<RawJson> ListEventsTable(const Context& context, const kube::TableClient& tables,
                                std::string_view ns, std::string_view uid) {
  return tables.List(context, {kube::kEvents.plural, ns}, About(ns, uid));
}

}  // namespace veltrane::cluster
