#include "services/cluster/status_views.h"

#include <algorithm>

#include "services/cluster/application_status.h"
#include "services/cluster/relations.h"
#include "services/helm/charts.h"
#include "services/tekton/belongings.h"

namespace veltrane::cluster {
namespace {

// The releases made from a chart, in every namespace, as the caller may see them.
Result<RawJson> ReleasesOfChart(const Context& context, const Subject& subject) {
  const auto scope =
      TRY(helm::ScopeFor(subject.services, subject.context_name(), "", subject.caller));
  return ToRawJson(TRY(helm::GetChartStatus(context, scope, subject.name)));
}

template <const kube::Resource& kOwners>
Result<Related> PodsOf(const Context& context, const Subject& subject) {
  return PodsOfOwner(context, subject, kOwners);
}

constexpr StatusView kStatusViews[] = {
    {"deployments", "deployment", PodsOf<kube::kDeployments>},
    {"statefulsets", "statefulset", PodsOf<kube::kStatefulSets>},
    {"daemonsets", "daemonset", PodsOf<kube::kDaemonSets>},
    {"jobs", "job", PodsOf<kube::kJobs>},
    {"cronjobs", "cronjob", PodsOf<kube::kCronJobs>},
    {"services", "service", PodsOf<kube::kServices>},
    {"nodes", "node", PodsOnNode},
    {"ingresses", "ingress", ServicesOfIngress},
    {"persistentvolumeclaims", "persistentvolumeclaim", VolumeOfClaim},
    {"persistentvolumes", "persistentvolume", ClaimOfVolume},
    {"rolebindings", "rolebinding", RoleOfBinding},
    {"clusterrolebindings", "clusterrolebinding", RoleOfClusterBinding},
    {"serviceaccounts", "serviceaccount", SecretsOfAccount},
    {.plural = "applications", .word = "application", .own_table = GetApplicationStatus},
    {"tasks", "tasks", tekton::RunsOfTask},
    {"clustertasks", "clustertask", tekton::RunsOfClusterTask},
    {"pipelines", "pipeline", tekton::RunsOfPipeline},
    {"taskruns", "tasksrun", tekton::PodsOfTaskRun},
    {"pipelineruns", "pipelinerun", tekton::PodsOfPipelineRun},
    {.plural = "charts", .word = "chart", .own_table = ReleasesOfChart},
};

}  // namespace

Result<RawJson> StatusView::Table(const Context& context, const Subject& subject) const {
  if (related == nullptr) return own_table(context, subject);
  return GetRelatedTable(context, subject.tables, TRY(related(context, subject)));
}

Result<std::optional<kube::Watch>> StatusView::Watch(const Context& context,
                                                     const Subject& subject) const {
  if (related == nullptr) return std::nullopt;
  return WatchRelated(context, subject.tables, TRY(related(context, subject)));
}

const StatusView* FindStatusView(std::string_view plural) {
  const auto* found = std::ranges::find(kStatusViews, plural, &StatusView::plural);
  return found == std::end(kStatusViews) ? nullptr : found;
}

}  // namespace veltrane::cluster
