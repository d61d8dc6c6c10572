#include "services/tekton/belongings.h"

#include "services/tekton/kinds.h"

namespace veltrane::tekton {
namespace {

struct Belonging {
  kube::Resource belongs;
  std::string_view label;
  bool every_namespace = false;
  kube::IncludeObject include = kube::IncludeObject::kServerDefault;
};

// The name goes into the selector as it is: the API server judges it.
cluster::Related Find(const Belonging& belonging, const cluster::Subject& subject) {
  const std::string selector = fmt::format("{}={}", belonging.label, subject.name);
  return {.plural = belonging.belongs.plural,
          .ns = belonging.every_namespace ? "" : std::string(subject.ns),
          .which = cluster::Related::Selected{{.label_selector = selector}},
          .include = belonging.include};
}

}  // namespace

Result<cluster::Related> RunsOfTask(const Context&, const cluster::Subject& subject) {
  return Find({kTaskRuns, "tekton.dev/task"}, subject);
}

Result<cluster::Related> RunsOfClusterTask(const Context&, const cluster::Subject& subject) {
  return Find({kTaskRuns, "tekton.dev/clusterTask", true}, subject);
}

Result<cluster::Related> RunsOfPipeline(const Context&, const cluster::Subject& subject) {
  return Find({kPipelineRuns, "tekton.dev/pipeline"}, subject);
}

Result<cluster::Related> PodsOfTaskRun(const Context&, const cluster::Subject& subject) {
  return Find({kube::kPods, "tekton.dev/taskRun", false, kube::IncludeObject::kObject}, subject);
}

Result<cluster::Related> PodsOfPipelineRun(const Context&, const cluster::Subject& subject) {
  return Find({kube::kPods, "tekton.dev/pipelineRun", false, kube::IncludeObject::kObject},
              subject);
}

}  // namespace veltrane::tekton
