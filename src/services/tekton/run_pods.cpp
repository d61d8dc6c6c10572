#include "services/tekton/run_pods.h"

#include "services/cluster/pods.h"

namespace veltrane::tekton {
namespace {

Result<std::vector<json::object>> ListLabelledPods(const Context& context,
                                                   const kube::Client& client, std::string_view ns,
                                                   std::string_view label, std::string_view name) {
  const json::object labels{{label, name}};
  return cluster::ListPods(context, client, ns, kube::Selector::FromLabels(labels));
}

}  // namespace

Result<std::vector<json::object>> GetTaskRunStatus(const Context& context,
                                                   const kube::Client& client, std::string_view ns,
                                                   std::string_view name) {
  return ListLabelledPods(context, client, ns, "tekton.dev/taskRun", name);
}

Result<std::vector<json::object>> GetPipelineRunStatus(const Context& context,
                                                       const kube::Client& client,
                                                       std::string_view ns, std::string_view name) {
  return ListLabelledPods(context, client, ns, "tekton.dev/pipelineRun", name);
}

}  // namespace veltrane::tekton
