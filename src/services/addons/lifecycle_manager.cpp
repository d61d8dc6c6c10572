#include "services/addons/lifecycle_manager.h"

#include "services/addons/addons.h"

namespace veltrane::addons {
namespace {

// The running manager registers this for its package server.
constexpr Object kPackagesApi{.resource = {"apiregistration.k8s.io", "v1", "apiservices"},
                              .name = "v1.packages.operators.coreos.com"};

Addon Describe() {
  const std::vector<Object> definitions{
      {"operators/crds/01.catalogsources.json", olm::kDefinitions},
      {"operators/crds/02.clusterserviceversions.json", olm::kDefinitions},
      {"operators/crds/03.installplans.json", olm::kDefinitions},
      {"operators/crds/04.operatorgroups.json", olm::kDefinitions},
      {"operators/crds/05.subscriptions.json", olm::kDefinitions},
  };
  const std::vector<Object> namespaces{{.name = olm::kNamespace},
                                       {.name = olm::kOperatorsNamespace}};
  const std::vector<Object> manager{
      {"operators/olm/03.olm-operator-serviceaccount.json", kube::kServiceAccounts,
       olm::kNamespace},
      {"operators/olm/04.system-controller-operator-lifecycle-manager.json", kube::kClusterRoles},
      {"operators/olm/05.olm-operator-binding-olm.json", kube::kClusterRoleBindings},
      {"operators/olm/06.olm-operator.json", kube::kDeployments, olm::kNamespace},
      {"operators/olm/07.catalog-operator.json", kube::kDeployments, olm::kNamespace},
      {"operators/olm/08.aggregate-olm-edit.json", kube::kClusterRoles},
      {"operators/olm/09.aggregate-olm-view.json", kube::kClusterRoles},
      {"operators/olm/10.global-operators.json", olm::kOperatorGroups, olm::kOperatorsNamespace},
      {"operators/olm/11.olm-operators.json", olm::kOperatorGroups, olm::kNamespace},
      {"operators/olm/12.packageserver.json", olm::kClusterServiceVersions, olm::kNamespace},
      {"operators/olm/13.operatorhubio-catalog.json", olm::kCatalogSources, olm::kNamespace},
  };
  return {
      .name = "operators",
      .probe_name = "operators/crds",
      .install = {{Action::kDefine, definitions, Yield::kManifest},
                  {Action::kCreateNamespace, namespaces},
                  {Action::kCreate, manager}},
      .removal = {{Action::kDelete, manager},
                  {Action::kDeleteLeftover, {kPackagesApi}},
                  {Action::kDelete, definitions},
                  {Action::kDeleteNamespace, namespaces}},
      .probe = {{Action::kRead, definitions}, {Action::kRead, manager}},
  };
}

}  // namespace

const Addon& Operators() {
  static const Addon kAddon = Describe();
  return kAddon;
}

}  // namespace veltrane::addons
