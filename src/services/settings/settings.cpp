/*
 * Translates configuration keys into the fields of Settings in one step, and builds paths under
 * the folder found there.
 */
#include "services/settings/settings.h"

#include "base/path.h"

namespace veltrane::settings {

Settings Settings::From(const Configuration& configuration) {
  // Text is compared exactly, so "web" sets `web`, while "Web" or an empty mode sets neither flag.
  // In the same way `helm` is true for "helm" alone, and any other value means Argo CD.
  return {
      .address = configuration.Text("server.addr"),
      .desktop = configuration.Text("mode") == "desktop",
      .web = configuration.Text("mode") == "web",
      .in_cluster = configuration.Flag("in-cluster.enabled"),
      .auth_type = configuration.Text("auth.type"),
      .token = configuration.Text(kTokenKey),
      .jwks_uri = configuration.Text("pomerium.jwksURI"),
      .backlink = {.helm = configuration.Text("backlink.defaultInstanceType") == "helm",
                   .argocd_label = configuration.Text("backlink.argoCDApplicationInstanceLabelKey"),
                   .argocd_namespace = configuration.Text("backlink.argoCDNamespace")},
      .catalog_url = configuration.Text(kCatalogUrlKey),
      .folder = ExpandPath(configuration.Text("settings.path")),
  };
}

// From has already expanded `folder`, so it is joined to the name as it is.
std::string Settings::PathOf(std::string_view name) const { return JoinPath(folder, name); }

}  // namespace veltrane::settings
