#include "services/views/status_views.h"

#include <algorithm>

#include "services/cluster/application_status.h"
#include "services/cluster/relations.h"
#include "services/helm/charts.h"
#include "services/tekton/belongings.h"

namespace veltrane::views {
namespace {

// The releases made from a chart, in every namespace, as the caller may see them.
Result<RawJson> ReleasesOfChart(const Context& context, const Subject& subject) {
  const auto scope = TRY(helm::ScopeFor(subject.settings, subject.preferences,
                                        subject.context_name(), "", subject.caller));
  return ToRawJson(TRY(helm::GetChartStatus(context, scope, subject.name)));
}

template <const kube::Resource& kOwners>
Result<Related> PodsOf(const Context& context, const Subject& subject) {
  return cluster::PodsOfOwner(context, subject, kOwners);
}

constexpr StatusView kStatusViews[] = {
    {"deployments", "deployment", PodsOf<kube::kDeployments>},
    {"statefulsets", "statefulset", PodsOf<kube::kStatefulSets>},
    {"daemonsets", "daemonset", PodsOf<kube::kDaemonSets>},
    {"jobs", "job", PodsOf<kube::kJobs>},
    {"cronjobs", "cronjob", PodsOf<kube::kCronJobs>},
    {"services", "service", PodsOf<kube::kServices>},
    {"nodes", "node", cluster::PodsOnNode},
    {"ingresses", "ingress", cluster::ServicesOfIngress},
    {"persistentvolumeclaims", "persistentvolumeclaim", cluster::VolumeOfClaim},
    {"persistentvolumes", "persistentvolume", cluster::ClaimOfVolume},
    {"rolebindings", "rolebinding", cluster::RoleOfBinding},
    {"clusterrolebindings", "clusterrolebinding", cluster::RoleOfClusterBinding},
    {"serviceaccounts", "serviceaccount", cluster::SecretsOfAccount},
    {.plural = "applications", .word = "application", .own_table = cluster::GetApplicationStatus},
    {"tasks", "tasks", tekton::RunsOfTask},
    {"clustertasks", "clustertask", tekton::RunsOfClusterTask},
    {"pipelines", "pipeline", tekton::RunsOfPipeline},
    // "tasksrun" is kept as clients know it, in its answers and log lines.
    {"taskruns", "tasksrun", tekton::PodsOfTaskRun},
    {"pipelineruns", "pipelinerun", tekton::PodsOfPipelineRun},
    {.plural = "charts", .word = "chart", .own_table = ReleasesOfChart},
};

}  // namespace

Result<RawJson> StatusView::Table(const Context& context, const Subject& subject) const {
  if (related == nullptr) return own_table(context, subject);
  return cluster::GetRelatedTable(context, subject.tables, TRY(related(context, subject)));
}

Result<std::optional<kube::Watch>> StatusView::Watch(const Context& context,
                                                     const Subject& subject) const {
  if (related == nullptr) return std::nullopt;
  return cluster::WatchRelated(context, subject.tables, TRY(related(context, subject)));
}

const StatusView* FindStatusView(std::string_view plural) {
  const auto* found = std::ranges::find(kStatusViews, plural, &StatusView::plural);
  return found == std::end(kStatusViews) ? nullptr : found;
}

}  // namespace veltrane::views
