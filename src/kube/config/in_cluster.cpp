/*
 * Builds a Config from the environment and the mounted files of a pod, where a missing CA file is
 * no error but a missing token is. Read then checks the TLS settings itself, under its lock.
 */
#include "kube/config/in_cluster.h"

#include "base/file.h"
#include "base/text.h"
#include "http/client/proxy.h"

namespace veltrane::kube {

Result<Config> InClusterConfig() {
  const std::string host = env::Get("KUBERNETES_SERVICE_HOST");
  const std::string port = env::Get("KUBERNETES_SERVICE_PORT");
  if (host.empty() || port.empty()) {
    return Fail(
        "unable to load in-cluster configuration, KUBERNETES_SERVICE_HOST and "
        "KUBERNETES_SERVICE_PORT must be defined");
  }
  const std::string token = TRY(ReadFile(kServiceAccountToken));

  Config config{.authorization = fmt::format("Bearer {}", Trim(token))};
  config.endpoint.server = {"https", host.contains(':') ? "[" + host + "]" : host, port};
  config.endpoint.proxy = http::ProxySettings::FromEnvironment().For(config.endpoint.server);
  // Without the file the system's roots decide.
  config.endpoint.tls.authorities = ReadFile(kServiceAccountCa).value_or("");
  return config;
}

Result<Config> InClusterConnection::Read() {
  auto config = TRY(InClusterConfig());
  const std::lock_guard lock(mutex_);
  if (checked_ != config.endpoint.tls) {
    TRY(config.endpoint.tls.Check());
    // Settings that fail the check are not remembered, so the next call checks them again.
    checked_ = config.endpoint.tls;
  }
  return config;
}

}  // namespace veltrane::kube
