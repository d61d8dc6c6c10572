// What a connection is made of: where it leads, and how it is secured.
#pragma once

#include <string>

#include "base/result.h"
#include "http/url.h"

namespace veltrane::http {

// Certificates and keys are PEM texts.
struct TlsSettings {
  // Fails when a certificate or the key cannot be read, or when the two do not belong together.
  // This takes about as long as a handshake.
  Status Check() const;

  bool operator==(const TlsSettings&) const = default;

  std::string authorities;  // empty: the system's roots
  std::string certificate;
  std::string key;
  // Asked for and verified in place of the host's name.
  std::string server_name;
  bool insecure = false;
};

// Requests share a connection only when their endpoints are equal.
struct Endpoint {
  bool operator==(const Endpoint&) const = default;

  Url server;         // its path stands in front of every request's
  std::string proxy;  // a URL; empty for none
  TlsSettings tls;
};

}  // namespace veltrane::http
