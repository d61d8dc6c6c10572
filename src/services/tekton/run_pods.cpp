#include "services/tekton/run_pods.h"

#include "kube/list.h"

namespace veltrane::tekton {
namespace {

Result<std::vector<json::object>> ListLabelledPods(const Context& context,
                                                   const kube::Client& client, std::string_view ns,
                                                   std::string_view label, std::string_view name) {
  const auto selector = fmt::format("{}={}", label, name);
  const auto request = kube::Request::List(kube::kPods, ns, {.label_selector = selector});
  auto pods = TRY(kube::FetchItems(context, client, request));
  for (json::object& pod : pods) pod["kind"] = "Pod";
  return pods;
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
