#include "services/cluster/backlink.h"

#include "services/cluster/kinds.h"

namespace veltrane::cluster {
namespace {

constexpr std::string_view kInstanceLabel = "app.kubernetes.io/instance";

Backlink ReleaseOf(JsonView metadata, std::string_view ns) {
  return {"Release", std::string(ns), metadata["labels"][kInstanceLabel].Text()};
}

Backlink ApplicationOf(JsonView metadata, const settings::BacklinkSettings& settings) {
  const std::string& label = settings.argocd_label;
  const std::string& ns = settings.argocd_namespace;
  return {"Application", ns.empty() ? metadata["namespace"].Text() : ns,
          metadata["labels"][label.empty() ? kInstanceLabel : label].Text()};
}

}  // namespace

Result<Backlink> GetBacklink(const Context& context, const kube::Client& client,
                             const settings::BacklinkSettings& settings, std::string_view plural,
                             std::string_view ns, std::string_view name) {
  const kube::Resource resource = GetRestClient(plural);
  ns = resource.InScope(ns);
  const auto object = TRY(client.Fetch(context, kube::Request::Get(resource, ns, name)));
  const JsonView metadata = JsonView(object)["metadata"];
  const Backlink link = settings.helm ? ReleaseOf(metadata, ns) : ApplicationOf(metadata, settings);
  return link.name.empty() ? Backlink() : link;
}

}  // namespace veltrane::cluster
