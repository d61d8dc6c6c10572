// Which proxy, if any, a connection goes through.
#pragma once

#include <string>

#include "http/url.h"

namespace veltrane::http {

struct ProxySettings {
  // From HTTP_PROXY, HTTPS_PROXY and NO_PROXY of the environment table, or their lower-case twins.
  static ProxySettings FromEnvironment();

  // The proxy's URL; empty for a direct connection. Loopback is never proxied.
  std::string For(const Url& url) const;

  bool operator==(const ProxySettings&) const = default;

  std::string http_proxy;
  std::string https_proxy;
  // Separated by commas: "*", addresses, CIDR blocks and domains. A domain covers its subdomains,
  // and with a leading dot only those. Addresses and domains may name a port.
  std::string no_proxy;
};

}  // namespace veltrane::http
