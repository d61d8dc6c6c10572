#include "api/routes.h"
#include "services/tekton/runs.h"

namespace veltrane::api {
namespace {

log::Entry StartEntry(const Call& call, const QueryParams& query, std::string_view name) {
  return call.Log({{"context", query.context},
                   {"name", name},
                   {"namespace", query.ns},
                   {"preview", query.preview}});
}

template <tekton::TaskKind kKind>
Reply StartTask(Call& call, const QueryParams& query, const Body<tekton::TektonBodyParams>& body) {
  const bool cluster_task = kKind == tekton::TaskKind::kClusterTask;
  const auto& name = call.Param("name");
  const auto entry = StartEntry(call, query, name);
  const auto client = TRY(call.Connect(query.context));
  auto run =
      TRY(tekton::StartTask(call.context(), client, kKind, query.ns, name, body, query.preview),
          cluster_task ? "cannot start clustertask tekton" : "cannot start task tekton");
  entry.Info(cluster_task ? "clustertask tekton started" : "task tekton started");
  return Json(std::move(run));
}

Reply StartPipeline(Call& call, const QueryParams& query, const Body<tekton::PipelineSpec>& body) {
  const auto& name = call.Param("name");
  const auto entry = StartEntry(call, query, name);
  const auto client = TRY(call.Connect(query.context));
  auto run = TRY(tekton::StartPipeline(call.context(), client, query.ns, name, body, query.preview),
                 "cannot start pipeline tekton");
  entry.Info("pipeline tekton started");
  return Json(std::move(run));
}

// The two runs differ in their word alone.
template <auto kCancel, const std::string_view& kWord>
Reply CancelRun(Call& call, const QueryParams& query) {
  const auto& name = call.Param("name");
  const auto entry =
      call.Log({{"context", query.context}, {"namespace", query.ns}, {"name", name}});
  const auto client = TRY(call.Connect(query.context));
  auto run =
      TRY(kCancel(call.context(), client, query.ns, name), fmt::format("cannot cancel {}", kWord));
  entry.Info(fmt::format("canceled {}", kWord));
  return Json(std::move(run));
}

constexpr std::string_view kTaskRun = "taskrun";
constexpr std::string_view kPipelineRun = "pipelinerun";

Reply CreatePipelineResource(Call& call, const QueryParams& query,
                             const Body<tekton::PipelineResourceSimplified>& body) {
  const auto client = TRY(call.Connect(query.context));
  auto resource =
      TRY(tekton::CreatePipelineResource(call.context(), client, query.ns, query.preview, body),
          "cannot create pipeline resource");
  log::Info("pipeline resource created");
  return Json(std::move(resource));
}

}  // namespace

void AddTektonRoutes(RouteTable& routes) {
  const std::string tag = "tekton";
  routes
      .Post("/tekton/tasks/:name/start", StartTask<tekton::TaskKind::kTask>,
            {tag, "Start or preview a run of a task"})
      .Cluster();
  routes
      .Post("/tekton/clustertasks/:name/start", StartTask<tekton::TaskKind::kClusterTask>,
            {tag, "Start or preview a run of a cluster task in the namespace"})
      .Cluster();
  routes
      .Post("/tekton/pipelines/:name/start", StartPipeline,
            {tag, "Start or preview a run of a pipeline"})
      .Cluster();
  routes
      .Delete("/tekton/taskruns/:name/cancel", CancelRun<tekton::CancelTaskRun, kTaskRun>,
              {tag, "Cancel a task run"})
      .Cluster();
  routes
      .Delete("/tekton/pipelineruns/:name/cancel",
              CancelRun<tekton::CancelPipelineRun, kPipelineRun>, {tag, "Cancel a pipeline run"})
      .Cluster();
  routes
      .Post("/kind/pipelineresources", CreatePipelineResource,
            {"pipelineresources", "Create or preview a pipeline resource"})
      .Cluster();
}

}  // namespace veltrane::api
