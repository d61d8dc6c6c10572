// Objects made from small forms. A kind brings a record, which is named after it, and an overload
// of Build: a pure function from that record to the object's members that follow "metadata".
// Adding a kind is adding those two and a row of kForms.
#pragma once

#include <tuple>

#include "kube/client.h"
#include "services/forms/access.h"
#include "services/forms/autoscaler.h"
#include "services/forms/configuration.h"
#include "services/forms/networking.h"
#include "services/forms/quotas.h"
#include "services/forms/storage.h"
#include "services/forms/workloads.h"

namespace veltrane::forms {

// How a form departs from the rest.
enum class Trait {
  kNone,
  kNoPreview,  // it creates its object even when asked for a preview
  kNoLabel,    // its object lacks the label "app"
};

// A row states everything that its object's "kind", "apiVersion" and route come from.
struct Kind {
  kube::Resource resource;
  // The object's "kind", such as "Deployment".
  std::string_view kind;
  kube::Scope scope;
  // What answers and log lines call it.
  std::string_view word;
  // What the form makes, in a few words for people.
  std::string_view makes;
  Trait trait = Trait::kNone;

  bool IsNamespaced() const { return scope == kube::Scope::kNamespaced; }
  bool HasPreview() const { return trait != Trait::kNoPreview; }
};

template <IsRecord T>
struct Form : Kind {};

// clang-format off
inline constexpr std::tuple kForms{
    Form<Deployment>{{kube::kDeployments, "Deployment", kube::Scope::kNamespaced,
        "deployment", "a deployment that keeps one pod of an image running"}},
    Form<StatefulSet>{{kube::kStatefulSets, "StatefulSet", kube::Scope::kNamespaced,
        "statefulset", "a stateful set that keeps one pod of an image running"}},
    Form<DaemonSet>{{kube::kDaemonSets, "DaemonSet", kube::Scope::kNamespaced,
        "daemonset", "a daemon set that runs an image on every node"}},
    Form<Pod>{{kube::kPods, "Pod", kube::Scope::kNamespaced,
        "pod", "a single pod that runs an image"}},
    Form<Job>{{kube::kJobs, "Job", kube::Scope::kNamespaced,
        "job", "a job that runs an image once"}},
    Form<CronJob>{{kube::kCronJobs, "CronJob", kube::Scope::kNamespaced,
        "cronjob", "a cron job that runs an image on a schedule"}},
    Form<ReplicaSet>{{kube::kReplicaSets, "ReplicaSet", kube::Scope::kNamespaced,
        "replicaset", "a replica set of one pod", Trait::kNoPreview}},
    Form<ReplicationController>{{kube::kReplicationControllers, "ReplicationController",
        kube::Scope::kNamespaced,
        "replicationcontroller", "a replication controller of one pod", Trait::kNoPreview}},
    Form<ResourceQuota>{{kube::kResourceQuotas, "ResourceQuota", kube::Scope::kNamespaced,
        "resourcequota", "a quota of hard limits for the namespace"}},
    Form<LimitRange>{{kube::kLimitRanges, "LimitRange", kube::Scope::kNamespaced,
        "limitrange", "a range of CPU and memory limits for pods and containers"}},
    Form<ConfigMap>{{kube::kConfigMaps, "ConfigMap", kube::Scope::kNamespaced,
        "configmap", "a config map of texts"}},
    Form<Secret>{{kube::kSecrets, "Secret", kube::Scope::kNamespaced,
        "secret", "a secret of base64 values"}},
    Form<Service>{{kube::kServices, "Service", kube::Scope::kNamespaced,
        "service", "a service for the workload of the same name"}},
    Form<Ingress>{{kube::kIngresses, "Ingress", kube::Scope::kNamespaced,
        "ingress", "an ingress that routes the paths of one host to services"}},
    Form<HorizontalPodAutoscaler>{{kube::kHorizontalPodAutoscalers, "HorizontalPodAutoscaler",
        kube::Scope::kNamespaced,
        "horizontalpodautoscaler", "a CPU autoscaler for the deployment of the same name"}},
    Form<PersistentVolumeClaim>{{kube::kPersistentVolumeClaims, "PersistentVolumeClaim",
        kube::Scope::kNamespaced,
        "persistentvolumeclaims", "a claim for an amount of storage"}},
    Form<PersistentVolume>{{kube::kPersistentVolumes, "PersistentVolume", kube::Scope::kCluster,
        "persistentvolumes", "a volume at a path on the node"}},
    Form<Role>{{kube::kRoles, "Role", kube::Scope::kNamespaced,
        "role", "a role from a list of rules", Trait::kNoLabel}},
    Form<ClusterRole>{{kube::kClusterRoles, "ClusterRole", kube::Scope::kCluster,
        "clusterrole", "a cluster role from a list of rules", Trait::kNoLabel}},
    Form<RoleBinding>{{kube::kRoleBindings, "RoleBinding", kube::Scope::kNamespaced,
        "rolebinding", "a binding that grants a role in the namespace", Trait::kNoLabel}},
    Form<ClusterRoleBinding>{{kube::kClusterRoleBindings, "ClusterRoleBinding",
        kube::Scope::kCluster, "clusterrolebinding",
        "a binding that grants a role in the whole cluster", Trait::kNoLabel}},
    Form<ServiceAccount>{{kube::kServiceAccounts, "ServiceAccount", kube::Scope::kNamespaced,
        "serviceaccount", "a service account", Trait::kNoLabel}},
};
// clang-format on

// A row without its "kind" would create objects that the API server cannot place.
static_assert(std::apply([](const auto&... form) { return (!form.kind.empty() && ...); }, kForms),
              "every form states its kind");

// The part of Create that is the same for every record. `members` is what Build gave.
Result<RawJson> Submit(const Context& context, const kube::Client& client, const Kind& kind,
                       std::string_view ns, std::string_view name, json::object members,
                       bool preview);

// Creates the record's object in `ns` and returns it as stored, without "kind" and "apiVersion".
// A preview sends nothing, and returns exactly what would have been sent.
template <IsRecord T>
Result<RawJson> Create(const Context& context, const kube::Client& client, const Form<T>& form,
                       std::string_view ns, const T& record, bool preview) {
  auto members = TRY(Result<json::object>(Build(record)));
  return Submit(context, client, form, ns, record.name, std::move(members), preview);
}

}  // namespace veltrane::forms
