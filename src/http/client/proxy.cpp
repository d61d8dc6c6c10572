#include "http/client/proxy.h"

#include "base/environment.h"
#include "base/text.h"
#include "http/ip_address.h"

namespace veltrane::http {
namespace {

std::string Variable(std::string_view name) {
  std::string value = env::Get(name);
  return value.empty() ? env::Get(ToLower(name)) : value;
}

// Whether one entry of the no-proxy list covers `host` at `port`.
bool Covers(std::string_view entry, const std::string& host, const std::string& port) {
  const auto address = IpAddress::Parse(host);
  if (entry == "*") return true;
  if (entry.contains('/')) return address && address->IsWithin(entry);

  const size_t colon = entry.rfind(':');
  if (colon != std::string_view::npos && !entry.ends_with(']') && !IpAddress::Parse(entry)) {
    if (entry.substr(colon + 1) != port) return false;
    entry = entry.substr(0, colon);
  }
  if (entry.starts_with('[')) entry = entry.substr(1, entry.size() - 2);
  if (address) return address == IpAddress::Parse(entry);

  if (entry.starts_with("*.")) entry.remove_prefix(1);
  if (entry.starts_with('.')) return host.ends_with(entry);
  return !entry.empty() && ("." + host).ends_with("." + std::string(entry));
}

}  // namespace

ProxySettings ProxySettings::FromEnvironment() {
  return {Variable("HTTP_PROXY"), Variable("HTTPS_PROXY"), Variable("NO_PROXY")};
}

std::string ProxySettings::For(const Url& url) const {
  const std::string& proxy = url.scheme == "https" ? https_proxy : http_proxy;
  if (proxy.empty()) return "";

  const std::string host = ToLower(url.BareHost());
  const auto address = IpAddress::Parse(host);
  if (host == "localhost" || (address && address->IsLoopback())) return "";
  for (const auto& entry : Split(ToLower(no_proxy), ',')) {
    if (Covers(Trim(entry), host, url.EffectivePort())) return "";
  }
  return proxy.contains("://") ? proxy : "http://" + proxy;
}

}  // namespace veltrane::http
