// The pods of a Tekton run, which the controller labels with the run's name. The log streams of a
// task run and of a pipeline run follow the containers of these pods.
#pragma once

#include <vector>

#include "kube/client.h"

namespace veltrane::tekton {

// The pods labelled "tekton.dev/taskRun=<name>" in `ns` (empty: every namespace), in the server's
// order, each with the "kind" "Pod". The name goes into the selector as it is: the API server
// judges it. No pod is not a failure.
Result<std::vector<json::object>> GetTaskRunStatus(const Context& context,
                                                   const kube::Client& client, std::string_view ns,
                                                   std::string_view name);

// The same, for the label "tekton.dev/pipelineRun=<name>".
Result<std::vector<json::object>> GetPipelineRunStatus(const Context& context,
                                                       const kube::Client& client,
                                                       std::string_view ns, std::string_view name);

}  // namespace veltrane::tekton
