// The forms of role-based access control.
#pragma once

#include "base/json.h"
#include "base/record.h"
#include "kube/resource.h"

namespace veltrane::forms {

struct Rule {
  std::string group;  // empty: the core group
  std::optional<std::vector<std::string>> resources;
  std::optional<std::vector<std::string>> verbs;

  static constexpr auto kRecord = Record("Rule",
      Field(&Rule::group, "Group", "group").Required(),
      Field(&Rule::resources, "Resources", "resources").Required(),
      Field(&Rule::verbs, "Verbs", "verbs").Required());
};

struct Role {
  std::string name;
  std::optional<std::vector<Rule>> rules;

  static constexpr auto kRecord = Record(kube::kRoles.kind,
      Field(&Role::name, "Name", "name").Required(),
      Field(&Role::rules, "Rules", "rules").Required());
};

struct ClusterRole : Role {
  static constexpr auto kRecord = Role::kRecord.Renamed(kube::kClusterRoles.kind);
};

struct RoleRef {
  std::string kind;
  std::string name;

  static constexpr std::string_view kKinds[] = {kube::kRoles.kind, kube::kClusterRoles.kind};
  static constexpr auto kRecord = Record("RoleRef",
      Field(&RoleRef::kind, "Kind", "kind").Suggest(kKinds),
      Field(&RoleRef::name, "Name", "name").Required());
};

// One subject. Its JSON is also that of a binding's subject.
struct Subjects {
  std::string kind;
  std::string name;

  static constexpr std::string_view kKinds[] = {"Group", "User", "ServiceAccount"};
  static constexpr auto kRecord =
      Record("Subjects",
      Field(&Subjects::kind, "Kind", "kind").Suggest(kKinds),
      Field(&Subjects::name, "Name", "name"));
};

struct RoleBinding {
  std::string name;
  RoleRef role_ref;
  std::optional<std::vector<Subjects>> subjects;

  static constexpr auto kRecord = Record(kube::kRoleBindings.kind,
      Field(&RoleBinding::name, "Name", "name").Required(),
      Field(&RoleBinding::role_ref, "RoleRef", "roleRef").Required(),
      Field(&RoleBinding::subjects, "Subjects", "subjects").Required());
};

struct ClusterRoleBinding : RoleBinding {
  static constexpr auto kRecord = RoleBinding::kRecord.Renamed(kube::kClusterRoleBindings.kind);
};

struct ServiceAccount {
  std::string name;

  static constexpr auto kRecord =
      Record(kube::kServiceAccounts.kind,
      Field(&ServiceAccount::name, "Name", "name").Required());
};

// The first two also build the cluster-wide kinds.
json::object Build(const Role& form);
json::object Build(const RoleBinding& form);
json::object Build(const ServiceAccount& form);

}  // namespace veltrane::forms
