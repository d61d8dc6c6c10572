/*
 * Builds the Related descriptions that GetRelatedTable and WatchRelated carry out. Most functions
 * read the subject, follow the references in its spec or its other fields, and name the target by
 * kind, namespace and a way to select it. The targets themselves are not read here, so a dangling
 * reference shows up only when the description is used.
 */
#include "services/cluster/relations.h"

#include <algorithm>

#include "kube/request.h"
#include "services/cluster/pods.h"

namespace veltrane::cluster {
namespace {

// No namespace can bear this name.
constexpr std::string_view kNoNamespace = "_";

Result<json::object> Read(const Context& context, const Subject& subject, kube::Resource resource) {
  return subject.tables.client().Fetch(context,
                                       kube::Request::Get(resource, subject.ns, subject.name));
}

// Callers may pass the subject's namespace whatever the resource is, as RoleOfBinding does for
// cluster roles: InScope has the last word on it.
Related In(kube::Resource resource, std::string_view ns, decltype(Related::which) which) {
  return {resource.plural, std::string(resource.InScope(ns)), std::move(which)};
}

}  // namespace

Result<Related> PodsOfOwner(const Context& context, const Subject& subject, kube::Resource owners) {
  const auto selector =
      TRY(GetPodSelector(context, subject.tables.client(), owners, subject.ns, subject.name));
  Related pods =
      In(kube::kPods, subject.ns, Related::Selected{{.label_selector = selector.Text()}});
  // An empty label selector in a list request would match every pod of the namespace. The
  // description is therefore switched to None with a selector that matches nothing, which still
  // brings the columns of a pod Table.
  if (selector.IsEmpty()) {
    pods.which = Related::None{{.label_selector = kube::Selector::Nothing().Text()}};
  }
  pods.include = kube::IncludeObject::kObject;
  return pods;
}

// The subject is the node, so its name goes into the field selector, while its namespace narrows
// the pods. The node is not read: one that does not exist gives an empty list, not a failure.
Result<Related> PodsOnNode(const Context&, const Subject& subject) {
  return In(
      kube::kPods, subject.ns,
      Related::Selected{{.field_selector = kube::FieldEquals("spec.nodeName", subject.name)}});
}

Result<Related> ServicesOfIngress(const Context& context, const Subject& subject) {
  const auto ingress = TRY(Read(context, subject, kube::kIngresses));
  std::vector<std::string> names;
  for (const JsonView rule : JsonView(ingress)["spec"]["rules"].Items()) {
    for (const JsonView path : rule["http"]["paths"].Items()) {
      const std::string_view name = path["backend"]["serviceName"].TextView();
      // The linear search keeps the order of first appearance, which matters because a watch
      // follows the first name only. Paths that lead to web, api and web again give web, api.
      if (std::ranges::find(names, name) == names.end()) names.emplace_back(name);
    }
  }
  return In(kube::kServices, subject.ns, Related::Several{std::move(names)});
}

Result<Related> VolumeOfClaim(const Context& context, const Subject& subject) {
  const auto claim = TRY(Read(context, subject, kube::kPersistentVolumeClaims));
  // Persistent volumes belong to no namespace, hence the empty one.
  return In(kube::kPersistentVolumes, "",
            Related::Named{JsonView(claim)["spec"]["volumeName"].Text()});
}

Result<Related> ClaimOfVolume(const Context& context, const Subject& subject) {
  const auto volume = TRY(Read(context, subject, kube::kPersistentVolumes));
  const JsonView claim = JsonView(volume)["spec"]["claimRef"];
  // A volume that was never claimed has no claimRef. Here the options select nothing in
  // particular, and it is the impossible namespace that keeps the list empty.
  if (!claim.Exists()) return In(kube::kPersistentVolumeClaims, kNoNamespace, Related::None());
  // The volume has no namespace of its own, so the claim's is taken from the reference.
  return In(kube::kPersistentVolumeClaims, claim["namespace"].TextView(),
            Related::Named{claim["name"].Text()});
}

Result<Related> RoleOfBinding(const Context& context, const Subject& subject) {
  const auto binding = TRY(Read(context, subject, kube::kRoleBindings));
  const JsonView reference = JsonView(binding)["roleRef"];
  const std::string_view kind = reference["kind"].TextView();
  const bool cluster_wide = kind == kube::kClusterRoles.kind;
  Related role = In(cluster_wide ? kube::kClusterRoles : kube::kRoles, subject.ns,
                    Related::Named{reference["name"].Text()});
  // A kind that is neither of the two is still looked up as a role for the Table, and only the
  // watch reports the failure.
  if (!cluster_wide && kind != kube::kRoles.kind) {
    role.watchable = Fail("RoleRef.Kind not valid, should be 'Role' or 'ClusterRole'");
  }
  return role;
}

Result<Related> RoleOfClusterBinding(const Context& context, const Subject& subject) {
  const auto binding = TRY(Read(context, subject, kube::kClusterRoleBindings));
  // A cluster role binding can refer only to a cluster role, so the reference's kind is not
  // examined.
  return In(kube::kClusterRoles, "", Related::Named{JsonView(binding)["roleRef"]["name"].Text()});
}

Result<Related> SecretsOfAccount(const Context& context, const Subject& subject) {
  const auto account = TRY(Read(context, subject, kube::kServiceAccounts));
  std::vector<std::string> names;
  for (const JsonView secret : JsonView(account)["secrets"].Items()) {
    names.push_back(secret["name"].Text());
  }
  // An account that lists no secrets gives an empty set of names: a Table without rows, and no
  // watch.
  return In(kube::kSecrets, subject.ns, Related::Several{std::move(names)});
}

}  // namespace veltrane::cluster
