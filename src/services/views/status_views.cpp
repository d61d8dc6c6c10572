#include "services/views/status_views.h"

#include <algorithm>

#include "services/argocd/applications.h"
#include "services/cluster/relations.h"
#include "services/helm/charts.h"
#include "services/tekton/belongings.h"
#include "services/tekton/kinds.h"
#include "services/views/application_status.h"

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

// The view of the pods that the objects of a kind select.
template <const kube::Resource& kOwners>
constexpr StatusView PodsView(std::string_view word) {
  return {kOwners, word, PodsOf<kOwners>};
}

// A chart is no object of the cluster: only its plural leads to its view.
constexpr kube::Resource kCharts{.plural = "charts"};

constexpr StatusView kStatusViews[] = {
    PodsView<kube::kDeployments>("deployment"),
    PodsView<kube::kStatefulSets>("statefulset"),
    PodsView<kube::kDaemonSets>("daemonset"),
    PodsView<kube::kJobs>("job"),
    PodsView<kube::kCronJobs>("cronjob"),
    PodsView<kube::kServices>("service"),
    {kube::kNodes, "node", cluster::PodsOnNode},
    {kube::kIngresses, "ingress", cluster::ServicesOfIngress},
    {kube::kPersistentVolumeClaims, "persistentvolumeclaim", cluster::VolumeOfClaim},
    {kube::kPersistentVolumes, "persistentvolume", cluster::ClaimOfVolume},
    {kube::kRoleBindings, "rolebinding", cluster::RoleOfBinding},
    {kube::kClusterRoleBindings, "clusterrolebinding", cluster::RoleOfClusterBinding},
    {kube::kServiceAccounts, "serviceaccount", cluster::SecretsOfAccount},
    {.resource = argocd::kApplications, .word = "application", .own_table = GetApplicationStatus},
    // "tasks" as the singular is kept as clients know it, in its answers and log lines.
    {tekton::kTasks, "tasks", tekton::RunsOfTask},
    {tekton::kClusterTasks, "clustertask", tekton::RunsOfClusterTask},
    {tekton::kPipelines, "pipeline", tekton::RunsOfPipeline},
    // "tasksrun" is kept as clients know it, in its answers and log lines.
    {tekton::kTaskRuns, "tasksrun", tekton::PodsOfTaskRun},
    {tekton::kPipelineRuns, "pipelinerun", tekton::PodsOfPipelineRun},
    {.resource = kCharts, .word = "chart", .own_table = ReleasesOfChart},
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
  const auto* found = std::ranges::find(
      kStatusViews, plural, [](const StatusView& view) { return view.resource.plural; });
  return found == std::end(kStatusViews) ? nullptr : found;
}

}  // namespace veltrane::views
