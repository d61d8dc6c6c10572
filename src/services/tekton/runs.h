// Tekton runs started and cancelled, and pipeline resources made, through the caller's
// connection. A preview builds the object, sends nothing and returns it with its members in the
// order of their keys.
#pragma once

#include "kube/client.h"
#include "services/tekton/kinds.h"
#include "services/tekton/records.h"

namespace veltrane::tekton {

// What a task run runs.
enum class TaskKind { kTask, kClusterTask };

// A task run of the task or cluster task `name` in `ns`, named "<name>-run-" and a suffix of the
// API server's. Fails before anything is sent when a parameter has no value.
Result<RawJson> StartTask(const Context& context, const kube::Client& client, TaskKind kind,
                          std::string_view ns, std::string_view name, const TektonBodyParams& body,
                          bool preview);

// A pipeline run of the pipeline `name`, with the body's parameters and resources.
Result<RawJson> StartPipeline(const Context& context, const kube::Client& client,
                              std::string_view ns, std::string_view name, const PipelineSpec& body,
                              bool preview);

// Sets the run's "spec.status" to "TaskRunCancelled" or "PipelineRunCancelled", whether or not it
// had one, and returns the run as patched.
Result<RawJson> CancelTaskRun(const Context& context, const kube::Client& client,
                              std::string_view ns, std::string_view name);
Result<RawJson> CancelPipelineRun(const Context& context, const kube::Client& client,
                                  std::string_view ns, std::string_view name);

// A pipeline resource of the body's name and type in `ns` (none when empty), with the parameters
// "url", "digest" and "revision" that the body gives, in that order.
Result<RawJson> CreatePipelineResource(const Context& context, const kube::Client& client,
                                       std::string_view ns, bool preview,
                                       const PipelineResourceSimplified& body);

}  // namespace veltrane::tekton
