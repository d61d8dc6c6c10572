#include "services/cluster/namespaces.h"

namespace veltrane::cluster {

using kube::Request;

Result<RawJson> CreateNamespace(const Context& context, const kube::Client& client,
                                const Namespace& form) {
  json::object object{{"kind", kube::kNamespaces.kind},
                      {"apiVersion", kube::kNamespaces.ApiVersion()}};
  ObjectAt(object, {"metadata"})["name"] = form.name;
  return client.RelayTyped(context, Request::Create(kube::kNamespaces, "", WriteJson(object)));
}

Status DeleteNamespace(const Context& context, const kube::Client& client, std::string_view name) {
  TRY(client.Relay(context, Request::Delete(kube::kNamespaces, "", name)));
  return {};
}

}  // namespace veltrane::cluster
