// The connection of a process that runs in a pod.
#pragma once

#include "kube/config/config.h"

namespace veltrane::kube {

// Where Kubernetes mounts the pod's service account.
inline constexpr char kServiceAccountToken[] =
    "/var/run/secrets/kubernetes.io/serviceaccount/token";
inline constexpr char kServiceAccountCa[] = "/var/run/secrets/kubernetes.io/serviceaccount/ca.crt";

// Reads the service account anew at every call, since its token rotates.
Result<Config> InClusterConfig();

}  // namespace veltrane::kube
