#include "services/forms/access.h"

#include "kube/resource.h"
#include "services/forms/object.h"

namespace veltrane::forms {

json::object Build(const Role& form) {
  json::array rules;
  for (const auto& [group, resources, verbs] : form.rules.value_or(std::vector<Rule>())) {
    rules.push_back(Object({{"verbs", verbs},
                            {"apiGroups", std::vector{group}},
                            IfSet("resources", resources.value_or(std::vector<std::string>()))}));
  }
  return Object({{"rules", rules}});
}

json::object Build(const RoleBinding& form) {
  const auto& [kind, name] = form.role_ref;
  return Object(
      {IfSet("subjects", form.subjects.value_or(std::vector<Subjects>())),
       {"roleRef", Object({{"apiGroup", kube::kRbacGroup}, {"kind", kind}, {"name", name}})}});
}

json::object Build(const ServiceAccount& /*form*/) { return {}; }

}  // namespace veltrane::forms
