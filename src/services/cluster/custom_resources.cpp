#include "services/cluster/custom_resources.h"

#include "base/text.h"

namespace veltrane::cluster {
namespace {

using kube::Request;

Result<RawJson> Update(const Context& context, const kube::Client& client, kube::Resource resource,
                       std::string_view ns, std::string body) {
  const auto object = ParseJson(body).value_or(nullptr);
  const std::string_view name = JsonView(object)["metadata"]["name"].TextView();
  if (name.empty()) return Fail("name is required");
  return client.Relay(context, Request::Update(resource, ns, name, std::move(body)));
}

Result<RawJson> Create(const Context& context, const kube::Client& client, Catalog& catalog,
                       std::string_view plural, std::string_view ns, std::string body) {
  const auto parsed = ParseJson(body).value_or(nullptr);
  const JsonView object = parsed;
  auto type = Split(object["apiVersion"].TextView(), '/');
  if (type.size() == 1) type.insert(type.begin(), "");
  if (const auto own = object["metadata"]["namespace"].TextView(); !own.empty()) ns = own;

  const auto served = TRY(catalog.GetGvr(context, client, plural));
  return client.Relay(
      context, Request::Create({type[0], type[1], plural}, served ? served->NamespaceFor(ns) : "",
                               std::move(body)));
}

}  // namespace

Result<kube::SplitList> ListCustomResources(const Context& context, const kube::Client& client,
                                            kube::Resource resource, std::string_view ns) {
  if (resource.plural == "packagemanifests")
    resource = {"packages.operators.coreos.com", "v1", resource.plural};
  return Explain("failed to list CRDs",
                 kube::ReceiveList(context, client, Request::List(resource, ns)));
}

Result<RawJson> ListCustomResourcesTable(const Context& context, const kube::Client& client,
                                         kube::Resource resource, std::string_view ns) {
  return client.RelayTyped(context,
                           Request::List(resource, ns)
                               .Accept("application/json;as=Table;v=v1;g=meta.k8s.io,"
                                       "application/json;as=Table;v=v1beta1;g=meta.k8s.io"));
}

Result<RawJson> GetNamespacedCustomResource(const Context& context, const kube::Client& client,
                                            kube::Resource resource, std::string_view ns,
                                            std::string_view name) {
  return Explain("failed to get CRDs", client.Relay(context, Request::Get(resource, ns, name)));
}

Result<RawJson> UpdateNamespacedCustomResource(const Context& context, const kube::Client& client,
                                               kube::Resource resource, std::string_view ns,
                                               std::string body) {
  return Explain("failed to update CRDs", Update(context, client, resource, ns, std::move(body)));
}

Status DeleteNamespacedCustomResource(const Context& context, const kube::Client& client,
                                      kube::Resource resource, std::string_view ns,
                                      std::string_view name) {
  TRY(Explain("failed to delete CRDs", client.Relay(context, Request::Delete(resource, ns, name))));
  return {};
}

Result<RawJson> CreateCustomResource(const Context& context, const kube::Client& client,
                                     Catalog& catalog, std::string_view plural, std::string_view ns,
                                     std::string body) {
  return Explain("failed to create CRDs",
                 Create(context, client, catalog, plural, ns, std::move(body)));
}

}  // namespace veltrane::cluster
