// Changes to a workload's pod template, which make Kubernetes roll out new pods.
//
// Each reads the object and writes it back whole, so every other field stays as it was. If someone
// else changes it in between, the API server's conflict is the error: nothing is tried again. The
// result is the object as stored, without "kind" and "apiVersion".
#pragma once

#include "base/record.h"
#include "kube/client.h"

namespace veltrane::forms {

struct UpdateVersion {
  std::map<std::string, std::string> containers;  // from a container's name to its new image

  static constexpr auto kRecord =
      Record("UpdateVersion",
      Field(&UpdateVersion::containers, "Containers", "containers"));
};

// Stamps the template of a deployment, a stateful set or a daemon set with the local time, as
// `kubectl rollout restart` does.
Result<RawJson> Restart(const Context& context, const kube::Client& client, kube::Resource resource,
                        std::string_view ns, std::string_view name);

// Gives a deployment's containers their new images. Empty images, unknown names and init containers
// are passed over.
Result<RawJson> UpdateImages(const Context& context, const kube::Client& client,
                             std::string_view ns, std::string_view name,
                             const UpdateVersion& update);

}  // namespace veltrane::forms
