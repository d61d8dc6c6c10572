/*
 * Sets usage against limits or capacity, for one object or for a list. Kinds in kMeasuredKinds
 * have readings of their own; any other kind is taken for a workload and gets the sum over its
 * pods. Lists read the objects first, then all readings together, and join the two by namespace
 * and name. A quantity that cannot be read is a failure when one object is asked for, whereas a
 * list leaves out the objects it affects.
 */
#include "services/metrics/usage.h"

#include <unordered_map>

#include "kube/list.h"
#include "services/cluster/pods.h"
#include "services/metrics/label_index.h"
#include "services/metrics/readings.h"

namespace veltrane::metrics {
namespace {

using kube::Request;

// A kind whose objects have readings of their own.
struct MeasuredKind {
  kube::Resource resource;
  // What the usage is measured against: a pod's limits or a node's capacity.
  Result<Amounts> (*total)(JsonView object);
  UsageMetric (*figures)(Metadata metadata, const Amounts& usage, const Amounts& total);
};

constexpr MeasuredKind kMeasuredKinds[] = {
    {kube::kPods, PodLimits, MetricPods},
    {kube::kNodes, NodeCapacity, MetricNode},
};

// Null for a workload.
const MeasuredKind* FindMeasuredKind(kube::Resource resource) {
  for (const MeasuredKind& kind : kMeasuredKinds) {
    if (kind.resource.plural == resource.plural) return &kind;
  }
  return nullptr;
}

// All that is kept of a pod or a node.
struct Consumer {
  Metadata metadata;
  // A failure is kept, not raised, so that one bad quantity does not end the listing: ListMeasured
  // skips the object, and SumOf returns the failure.
  Result<Amounts> total;
};

Result<UsageMetric> GetMeasured(const Context& context, const kube::Client& client,
                                const MeasuredKind& kind, std::string_view ns,
                                std::string_view name) {
  const auto object = TRY(client.Fetch(context, Request::Get(kind.resource, ns, name)));
  const auto usage = TRY(GetReading(context, client, kind.resource, ns, name));
  const auto total = TRY(kind.total(object));
  return kind.figures(MetadataOf(object), usage, total);
}

Result<std::vector<UsageMetric>> ListMeasured(const Context& context, const kube::Client& client,
                                              const MeasuredKind& kind, std::string_view ns) {
  std::vector<Consumer> consumers;
  const auto add = [&](JsonView object) {
    consumers.push_back({MetadataOf(object), kind.total(object)});
    return Status();
  };
  TRY(kube::ForEachItem(context, client, Request::List(kind.resource, ns), add));
  const auto readings = TRY(Readings::List(context, client, kind.resource, ns));

  std::vector<UsageMetric> metrics;
  for (auto& [metadata, total] : consumers) {
    const Reading* reading = readings.Find(metadata);
    // The order matters: null means that there is no reading, and only a reading that exists can
    // be asked whether its quantities were readable.
    if (reading == nullptr || !*reading || !total) continue;
    metrics.push_back(kind.figures(std::move(metadata), **reading, *total));
  }
  return metrics;
}

// What some pods add up to.
struct PodSum {
  Amounts usage;
  Amounts limits;
};

Result<PodSum> SumOf(const std::vector<Consumer>& pods, const Readings& readings) {
  PodSum sum;
  for (const Consumer& pod : pods) {
    sum.limits += TRY(pod.total);
    // A pod without a reading adds its limits but no usage: limits of 200 and 300 with a single
    // reading of 50 give 50 of 500. A reading that holds a failure fails the sum instead.
    if (const Reading* reading = readings.Find(pod.metadata)) sum.usage += TRY(*reading);
  }
  return sum;
}

Result<UsageMetric> GetWorkload(const Context& context, const kube::Client& client,
                                kube::Resource resource, std::string_view ns,
                                std::string_view name) {
  const auto listed = TRY(cluster::ListPodsOf(context, client, resource, ns, name));
  std::vector<Consumer> pods;
  pods.reserve(listed.size());
  for (const JsonView pod : listed) pods.push_back({MetadataOf(pod), PodLimits(pod)});
  // One listing of the namespace's readings replaces a request per pod; SumOf picks out those it
  // needs.
  const auto readings = TRY(Readings::List(context, client, kube::kPods, ns));
  const auto [usage, limits] = TRY(SumOf(pods, readings));
  return MetricPods({.name = std::string(name), .ns = std::string(ns)}, usage, limits);
}

struct Workload {
  Metadata metadata;
  kube::Selector selector;
};

Result<kube::Selector> ListedSelector(kube::Resource resource, JsonView workload) {
  // In lists, a stateful set's pods are found by the labels of its pod template, not through
  // PodSelector as for the other kinds.
  if (resource.plural != kube::kStatefulSets.plural) {
    return cluster::PodSelector(resource, workload);
  }
  return kube::Selector::FromLabels(workload["spec"]["template"]["metadata"]["labels"]);
}

// The pods of one namespace. Those with equal labels, such as a workload's replicas, are selected
// together, and so are added up only once however many workloads select them.
class PodGroups {
 public:
  void Add(const Consumer& pod, JsonView labels) {
    // Three replicas with the same labels make one group of three pods. Equal labels that were
    // written differently would only make two groups, which changes no sum.
    const auto [entry, is_new] =
        positions_.try_emplace(WriteJson(labels.Members()), groups_.size());
    // groups_ and index_ grow together or not at all, because the positions that Select returns
    // are used as indices into groups_.
    if (is_new) {
      groups_.emplace_back();
      index_.Add(labels);
    }
    groups_[entry->second].pods.push_back(pod);
  }

  // Only after the last Add, and always with the same readings.
  Result<PodSum> Sum(const kube::Selector& selector, const Readings& readings) {
    PodSum sum;
    for (const size_t position : index_.Select(selector)) {
      auto& [pods, part] = groups_[position];
      // A failed sum is kept as well, so each workload that selects this group fails without
      // adding up again.
      if (!part) part = SumOf(pods, readings);
      const auto [usage, limits] = TRY(*part);
      sum.usage += usage;
      sum.limits += limits;
    }
    return sum;
  }

 private:
  struct Group {
    std::vector<Consumer> pods;
    std::optional<Result<PodSum>> sum;
  };

  std::vector<Group> groups_;
  std::unordered_map<std::string, size_t> positions_;  // in groups_ and index_, by the labels' JSON
  LabelIndex index_;
};

Result<std::vector<UsageMetric>> ListWorkloads(const Context& context, const kube::Client& client,
                                               kube::Resource resource, std::string_view ns) {
  std::vector<Workload> workloads;
  const auto add_workload = [&](JsonView workload) {
    auto selector = ListedSelector(resource, workload);
    // A workload whose selector cannot be made is left out, and the listing goes on.
    if (selector) workloads.push_back({MetadataOf(workload), *std::move(selector)});
    return Status();
  };
  TRY(kube::ForEachItem(context, client, Request::List(resource, ns), add_workload));

  std::unordered_map<std::string, PodGroups> namespaces;
  const auto add_pod = [&](JsonView pod) {
    const Consumer consumer{MetadataOf(pod), PodLimits(pod)};
    // Pods are kept apart by namespace, since equal labels in two namespaces must not lead a
    // workload to the other's pods.
    namespaces[consumer.metadata.ns].Add(consumer, pod["metadata"]["labels"]);
    return Status();
  };
  TRY(kube::ForEachItem(context, client, Request::List(kube::kPods, ns), add_pod));
  const auto readings = TRY(Readings::List(context, client, kube::kPods, ns));

  std::vector<UsageMetric> metrics;
  for (auto& [metadata, selector] : workloads) {
    // A namespace without pods gets an empty PodGroups here and a sum of zero, so its workloads
    // are still listed. metadata.ns has to be read before metadata is moved from below.
    const auto sum = namespaces[metadata.ns].Sum(selector, readings);
    if (sum) metrics.push_back(MetricPods(std::move(metadata), sum->usage, sum->limits));
  }
  return metrics;
}

}  // namespace

Result<UsageMetric> GetUseMetric(const Context& context, const kube::Client& client,
                                 kube::Resource resource, std::string_view ns,
                                 std::string_view name) {
  const MeasuredKind* kind = FindMeasuredKind(resource);
  return kind != nullptr ? GetMeasured(context, client, *kind, ns, name)
                         : GetWorkload(context, client, resource, ns, name);
}

Result<std::vector<UsageMetric>> ListUseMetrics(const Context& context, const kube::Client& client,
                                                kube::Resource resource, std::string_view ns) {
  const MeasuredKind* kind = FindMeasuredKind(resource);
  return kind != nullptr ? ListMeasured(context, client, *kind, ns)
                         : ListWorkloads(context, client, resource, ns);
}

}  // namespace veltrane::metrics
