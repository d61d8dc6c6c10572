// Debug containers: ephemeral containers added to running pods.
#pragma once

#include "base/raw_json.h"
#include "kube/client.h"

namespace veltrane::streams {

// Adds to the pod an ephemeral container of `image` named "debugger-" and five random letters or
// digits, with its input kept open and a terminal, running the image's own entry point. The list
// is written back whole, so the API server refuses it if the pod has changed since it was read.
// Answers the EphemeralContainers object as written, or with `preview` as it would be written,
// without "kind" and "apiVersion".
Result<RawJson> CreateEphemerals(const Context& context, const kube::Client& client,
                                 std::string_view ns, std::string_view pod, std::string_view image,
                                 bool preview);

}  // namespace veltrane::streams
