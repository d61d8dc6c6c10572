/*
 * Finds the pods behind an owner in three steps: read the owner, turn its spec into a label
 * selector, list the pods that match. A table pairs each kind of owner with the function that
 * knows where its spec keeps the labels, and PodSelector does the lookup. ListPodsOf and
 * GetServiceStatus chain these steps, and the first that fails ends the chain with its failure.
 */
#include "services/cluster/pods.h"

#include <algorithm>

#include "base/text.h"
#include "kube/list.h"

namespace veltrane::cluster {
namespace {

using kube::Request;
using kube::Selector;

// In these kinds spec.selector is an object with matchLabels and matchExpressions, while LabelMap
// reads a plain map of labels.
Result<Selector> LabelSelector(JsonView spec) {
  return Selector::FromLabelSelector(spec["selector"]);
}

Result<Selector> LabelMap(JsonView spec) { return Selector::FromLabels(spec["selector"]); }

// The selector is built from the labels that the cron job's jobs give to their pods, four levels
// below its spec.
Result<Selector> JobTemplateLabels(JsonView spec) {
  return Selector::FromLabels(spec["jobTemplate"]["spec"]["template"]["metadata"]["labels"]);
}

struct PodOwner {
  kube::Resource resource;
  Result<Selector> (*selector)(JsonView spec);
};

constexpr PodOwner kPodOwners[] = {
    {kube::kDeployments, LabelSelector},       {kube::kStatefulSets, LabelSelector},
    {kube::kDaemonSets, LabelSelector},        {kube::kReplicaSets, LabelSelector},
    {kube::kReplicationControllers, LabelMap}, {kube::kJobs, LabelSelector},
    {kube::kCronJobs, JobTemplateLabels},      {kube::kServices, LabelMap},
};

// Both tests are needed: a pod can be in phase Running while its Ready condition is still "False".
// The condition's status is text, not a boolean.
bool IsRunningAndReady(JsonView pod) {
  const auto is_ready = [](JsonView condition) {
    return condition["type"].TextView() == "Ready" && condition["status"].TextView() == "True";
  };
  const JsonView status = pod["status"];
  return status["phase"].TextView() == "Running" &&
         std::ranges::any_of(status["conditions"].Items(), is_ready);
}

}  // namespace

Result<Selector> PodSelector(kube::Resource owners, JsonView owner) {
  for (const auto& [resource, selector] : kPodOwners) {
    // Only the plural is compared, so it must stay unique within the table.
    if (resource.plural == owners.plural) return selector(owner["spec"]);
  }
  return Fail("resource {} has no pods", Quote(owners.plural));
}

Result<Selector> GetPodSelector(const Context& context, const kube::Client& client,
                                kube::Resource owners, std::string_view ns, std::string_view name) {
  const auto owner = TRY(client.Fetch(context, Request::Get(owners, ns, name)));
  return PodSelector(owners, owner);
}

Result<std::vector<json::object>> ListPods(const Context& context, const kube::Client& client,
                                           std::string_view ns, const Selector& selector) {
  if (selector.IsEmpty()) return {};
  const auto request = Request::List(kube::kPods, ns, {.label_selector = selector.Text()});
  auto pods = TRY(kube::FetchItems(context, client, request));
  // The API server leaves "kind" out of the items of a typed list, so it is put back here.
  for (json::object& pod : pods) pod["kind"] = kube::kPods.kind;
  return pods;
}

Result<std::vector<json::object>> ListPodsOf(const Context& context, const kube::Client& client,
                                             kube::Resource owners, std::string_view ns,
                                             std::string_view name) {
  const auto selector = TRY(GetPodSelector(context, client, owners, ns, name));
  return ListPods(context, client, ns, selector);
}

Result<ServiceStatus> GetServiceStatus(const Context& context, const kube::Client& client,
                                       std::string_view ns, std::string_view name) {
  auto service = TRY(client.Fetch(context, Request::Get(kube::kServices, ns, name)));
  // The service already read is used again, which saves the second read that ListPodsOf would
  // make. If its selector is empty, the status holds the service and no pods.
  const auto selector = TRY(PodSelector(kube::kServices, service));
  auto pods = TRY(ListPods(context, client, ns, selector));
  std::erase_if(pods, [](const json::object& pod) { return !IsRunningAndReady(pod); });
  return ServiceStatus{std::move(service), std::move(pods)};
}

}  // namespace veltrane::cluster
