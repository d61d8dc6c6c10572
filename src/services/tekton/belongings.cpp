#include "services/tekton/belongings.h"

namespace veltrane::tekton {
namespace {

struct Belonging {
  std::string_view plural;
  std::string_view label;
  bool every_namespace = false;
  kube::IncludeObject include = kube::IncludeObject::kServerDefault;
};

// The name goes into the selector as it is: the API server judges it.
cluster::Related Find(const Belonging& belonging, const cluster::Subject& subject) {
  const std::string selector = fmt::format("{}={}", belonging.label, subject.name);
  return {.plural = belonging.plural,
          .ns = belonging.every_namespace ? "" : std::string(subject.ns),
          .which = cluster::Related::Selected{{.label_selector = selector}},
          .include = belonging.include};
}

}  // namespace

Result<cluster::Related> RunsOfTask(const Context&, const cluster::Subject& subject) {
  return Find({"taskruns", "tekton.dev/task"}, subject);
}

Result<cluster::Related> RunsOfClusterTask(const Context&, const cluster::Subject& subject) {
  return Find({"taskruns", "tekton.dev/clusterTask", true}, subject);
}

Result<cluster::Related> RunsOfPipeline(const Context&, const cluster::Subject& subject) {
  return Find({"pipelineruns", "tekton.dev/pipeline"}, subject);
}

Result<cluster::Related> PodsOfTaskRun(const Context&, const cluster::Subject& subject) {
  return Find({"pods", "tekton.dev/taskRun", false, kube::IncludeObject::kObject}, subject);
}

Result<cluster::Related> PodsOfPipelineRun(const Context&, const cluster::Subject& subject) {
  return Find({"pods", "tekton.dev/pipelineRun", false, kube::IncludeObject::kObject}, subject);
}

}  // namespace veltrane::tekton
