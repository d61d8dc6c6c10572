// Objects made from small forms. A kind brings a record, which is named after it, and an overload
// of Build: a pure function from that record to the object's members that follow "metadata". The
// kind itself, with its plural, version and scope, is its resource's (kube/resource.h). Adding a
// kind is adding the record, its Build and a row of kForms that names the resource.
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

// A row names the resource from which its object takes "kind" and "apiVersion", and its route the
// plural and the scope.
struct Kind {
  kube::Resource resource;
  // What answers and log lines call it.
  std::string_view word;
  // What the form makes, in a few words for people.
  std::string_view makes;
  Trait trait = Trait::kNone;

  bool IsNamespaced() const { return resource.scope == kube::Scope::kNamespaced; }
  bool HasPreview() const { return trait != Trait::kNoPreview; }
};

namespace form_detail {
// Never defined, so that a row which calls it does not compile.
void RowNamesTheResourceOfAnotherKind();
}  // namespace form_detail

// The row of the record T. A record is named after the kind of the objects it makes, and a row
// whose resource is of another kind does not compile.
template <IsRecord T>
struct Form : Kind {
  consteval Form(kube::Resource of, std::string_view its_word, std::string_view it_makes,
                 Trait its_trait = Trait::kNone)
      : Kind{of, its_word, it_makes, its_trait} {
    if (of.kind.empty() || of.kind != T::kRecord.name) {
      form_detail::RowNamesTheResourceOfAnotherKind();
    }
  }
};

// clang-format off
inline constexpr std::tuple kForms{
    Form<Deployment>{kube::kDeployments,
        "deployment", "a deployment that keeps one pod of an image running"},
    Form<StatefulSet>{kube::kStatefulSets,
        "statefulset", "a stateful set that keeps one pod of an image running"},
    Form<DaemonSet>{kube::kDaemonSets,
        "daemonset", "a daemon set that runs an image on every node"},
    Form<Pod>{kube::kPods,
        "pod", "a single pod that runs an image"},
    Form<Job>{kube::kJobs,
        "job", "a job that runs an image once"},
    Form<CronJob>{kube::kCronJobs,
        "cronjob", "a cron job that runs an image on a schedule"},
    Form<ReplicaSet>{kube::kReplicaSets,
        "replicaset", "a replica set of one pod", Trait::kNoPreview},
    Form<ReplicationController>{kube::kReplicationControllers,
        "replicationcontroller", "a replication controller of one pod", Trait::kNoPreview},
    Form<ResourceQuota>{kube::kResourceQuotas,
        "resourcequota", "a quota of hard limits for the namespace"},
    Form<LimitRange>{kube::kLimitRanges,
        "limitrange", "a range of CPU and memory limits for pods and containers"},
    Form<ConfigMap>{kube::kConfigMaps,
        "configmap", "a config map of texts"},
    Form<Secret>{kube::kSecrets,
        "secret", "a secret of base64 values"},
    Form<Service>{kube::kServices,
        "service", "a service for the workload of the same name"},
    Form<Ingress>{kube::kIngresses,
        "ingress", "an ingress that routes the paths of one host to services"},
    Form<HorizontalPodAutoscaler>{kube::kHorizontalPodAutoscalers,
        "horizontalpodautoscaler", "a CPU autoscaler for the deployment of the same name"},
    // The two storage forms' words are plurals, kept as clients know them.
    Form<PersistentVolumeClaim>{kube::kPersistentVolumeClaims,
        "persistentvolumeclaims", "a claim for an amount of storage"},
    Form<PersistentVolume>{kube::kPersistentVolumes,
        "persistentvolumes", "a volume at a path on the node"},
    Form<Role>{kube::kRoles,
        "role", "a role from a list of rules", Trait::kNoLabel},
    Form<ClusterRole>{kube::kClusterRoles,
        "clusterrole", "a cluster role from a list of rules", Trait::kNoLabel},
    Form<RoleBinding>{kube::kRoleBindings,
        "rolebinding", "a binding that grants a role in the namespace", Trait::kNoLabel},
    Form<ClusterRoleBinding>{kube::kClusterRoleBindings,
        "clusterrolebinding", "a binding that grants a role in the whole cluster", Trait::kNoLabel},
    Form<ServiceAccount>{kube::kServiceAccounts,
        "serviceaccount", "a service account", Trait::kNoLabel},
};
// clang-format on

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
