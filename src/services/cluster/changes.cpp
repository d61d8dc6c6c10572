#include "services/cluster/changes.h"

#include <algorithm>

#include "base/record_json.h"
#include "services/cluster/custom_resources.h"
#include "services/cluster/kinds.h"

namespace veltrane::cluster {
namespace {

using kube::Request;

constexpr kube::Resource kDeletedInForeground[] = {
    kube::kDeployments, kube::kStatefulSets, kube::kDaemonSets,
    kube::kJobs,        kube::kCronJobs,     kube::kPersistentVolumeClaims,
};

}  // namespace

CreateResourceModel CreateResourceModel::Of(std::string_view body) {
  return Decode<CreateResourceModel>(body).value_or(CreateResourceModel());
}

Result<RawJson> CreateResource(const Context& context, const kube::Client& client,
                               const CreateResourceModel& model, std::string_view ns,
                               std::string body) {
  const std::string_view plural = FindResources(model.kind);
  if (!model.metadata.ns.empty()) ns = model.metadata.ns;
  return client.RelayTyped(context, Request::Create(GetRestClient(plural), ns, std::move(body)));
}

Result<RawJson> UpdateResource(const Context& context, const kube::Client& client,
                               std::string_view plural, std::string_view ns, std::string_view name,
                               std::string body) {
  return client.RelayTyped(context,
                           Request::Update(GetRestClient(plural), ns, name, std::move(body)));
}

Result<RawJson> DeleteResource(const Context& context, const kube::Client& client,
                               std::string_view plural, std::string_view ns,
                               std::string_view name) {
  const bool foreground =
      std::ranges::count(kDeletedInForeground, plural, &kube::Resource::plural) > 0;
  return client.RelayTyped(
      context, Request::Delete(GetRestClient(plural), ns, name)
                   .Parameter("propagationPolicy", foreground ? "Foreground" : "Background"));
}

Result<RawJson> UpdateCrdResource(const Context& context, const kube::Client& client,
                                  Catalog& catalog, std::string_view plural, std::string_view ns,
                                  std::string body) {
  const auto served = TRY(catalog.GetApiResource(context, client, plural));
  return UpdateNamespacedCustomResource(context, client, served.resource(), served.NamespaceFor(ns),
                                        std::move(body));
}

Status DeleteCrdResource(const Context& context, const kube::Client& client, Catalog& catalog,
                         std::string_view plural, std::string_view ns, std::string_view name) {
  const auto served = TRY(catalog.GetApiResource(context, client, plural));
  TRY(client.Relay(context, Request::Delete(served.resource(), served.NamespaceFor(ns), name)));
  return {};
}

}  // namespace veltrane::cluster
