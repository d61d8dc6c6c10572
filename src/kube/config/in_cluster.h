// The connection of a process that runs in a pod.
#pragma once

#include <mutex>
#include <optional>

#include "kube/config/config.h"

namespace veltrane::kube {

// Where Kubernetes mounts the pod's service account.
inline constexpr char kServiceAccountToken[] =
    "/var/run/secrets/kubernetes.io/serviceaccount/token";
inline constexpr char kServiceAccountCa[] = "/var/run/secrets/kubernetes.io/serviceaccount/ca.crt";

// Reads the service account anew at every call, since its token rotates. Its certificates are not
// checked here.
Result<Config> InClusterConfig();

// The pod's connection for every request: read anew at each call, with its certificates checked
// only when they differ from those last found sound, since they seldom change and parsing them
// at every request would take OpenSSL's process-wide lock a thousand times for a thousand watches
// opened at once. Thread-safe; callers that come while a check runs wait for it.
class InClusterConnection {
 public:
  Result<Config> Read();

 private:
  std::mutex mutex_;
  std::optional<http::TlsSettings> checked_;
};

}  // namespace veltrane::kube
