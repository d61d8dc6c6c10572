// The server's configuration, by meaning. README.md lists the keys.
#pragma once

#include <string>

#include "base/config/configuration.h"

namespace veltrane::settings {

// The key whose value no log may show.
inline constexpr std::string_view kTokenKey = "auth.token.password";

// How an object's labels name what delivered it.
struct BacklinkSettings {
  // Whether that is a Helm release, and not an Argo CD application.
  bool helm = false;
  // The label that names an application, and where applications live. Empty means the usual
  // instance label, and the object's own namespace.
  std::string argocd_label;
  std::string argocd_namespace;
};

// The key that the operator catalogue's routes name when it is missing.
inline constexpr std::string_view kCatalogUrlKey = "operators.catalogURL";

// Fixed at start-up, so threads share it freely.
struct Settings {
  static Settings From(const Configuration& configuration);

  // The path of a local file or folder.
  std::string PathOf(std::string_view name) const;

  std::string address;
  // At most one of the two; with any other "mode", neither.
  bool desktop = false;
  bool web = false;
  bool in_cluster = false;

  std::string auth_type;
  std::string token;
  std::string jwks_uri;

  BacklinkSettings backlink;

  // The scheme and host of the public operator catalogue.
  std::string catalog_url;

  // Of the local files, expanded. Empty means the working directory.
  std::string folder;
};

}  // namespace veltrane::settings
