#include "services/addons/manifests.h"

#include "base/json.h"
#include "results.h"

namespace veltrane::addons {
namespace {

TEST(Manifests, AreFoundByTheirExactPath) {
  EXPECT_THAT(Must(Asset("argocd/argocd-basic.json")), testing::HasSubstr("example-argocd"));
  EXPECT_EQ(Must(Asset(R"(operators\olm\01.olm.json)")), Must(Asset("operators/olm/01.olm.json")));
  for (const std::string name : {"OPERATORS/olm/01.olm.json", "/operators/olm/01.olm.json",
                                 "operators/crds", R"(operators\none.json)"}) {
    EXPECT_EQ(ErrorOf(Asset(name)), "Asset " + name + " not found");
  }
}

struct Expected {
  std::string_view path;
  std::string_view api_version;
  std::string_view kind;
  std::string_view name;
  std::string_view ns;
};

// Every manifest that the program carries, and what it must describe.
constexpr Expected kManifests[] = {
    {"argocd/argocd-basic.json", "argoproj.io/v1alpha1", "ArgoCD", "example-argocd", ""},
    {"metrics-scraper/01.namespace.json", "v1", "Namespace", "veltrane-ui", ""},
    {"metrics-scraper/02.service.json", "v1", "Service", "metrics-scraper", "veltrane-ui"},
    {"metrics-scraper/03.serviceaccount.json", "v1", "ServiceAccount", "veltrane-ui",
     "veltrane-ui"},
    {"metrics-scraper/04.clusterrole.json", "rbac.authorization.k8s.io/v1", "ClusterRole",
     "veltrane-ui", ""},
    {"metrics-scraper/05.clusterrolebinding.json", "rbac.authorization.k8s.io/v1",
     "ClusterRoleBinding", "veltrane-ui", ""},
    {"metrics-scraper/06.deployment.json", "apps/v1", "Deployment", "metrics-scraper",
     "veltrane-ui"},
    {"metrics-server/01.clusterrole.json", "rbac.authorization.k8s.io/v1", "ClusterRole",
     "system:aggregated-metrics-reader", ""},
    {"metrics-server/02.clusterrolebinding.json", "rbac.authorization.k8s.io/v1",
     "ClusterRoleBinding", "metrics-server:system:auth-delegator", ""},
    {"metrics-server/03.rolebinding.json", "rbac.authorization.k8s.io/v1", "RoleBinding",
     "metrics-server-auth-reader", "kube-system"},
    {"metrics-server/04.apiservice.json", "apiregistration.k8s.io/v1beta1", "APIService",
     "v1beta1.metrics.k8s.io", ""},
    {"metrics-server/05.serviceaccount.json", "v1", "ServiceAccount", "metrics-server",
     "kube-system"},
    {"metrics-server/06.deployment.json", "apps/v1", "Deployment", "metrics-server", "kube-system"},
    {"metrics-server/07.service.json", "v1", "Service", "metrics-server", "kube-system"},
    {"metrics-server/08.clusterrole.json", "rbac.authorization.k8s.io/v1", "ClusterRole",
     "system:metrics-server", ""},
    {"metrics-server/09.clusterrolebinding.json", "rbac.authorization.k8s.io/v1",
     "ClusterRoleBinding", "system:metrics-server", ""},
    {"operators/crds/01.catalogsources.json", "apiextensions.k8s.io/v1", "CustomResourceDefinition",
     "catalogsources.operators.coreos.com", ""},
    {"operators/crds/02.clusterserviceversions.json", "apiextensions.k8s.io/v1",
     "CustomResourceDefinition", "clusterserviceversions.operators.coreos.com", ""},
    {"operators/crds/03.installplans.json", "apiextensions.k8s.io/v1", "CustomResourceDefinition",
     "installplans.operators.coreos.com", ""},
    {"operators/crds/04.operatorgroups.json", "apiextensions.k8s.io/v1", "CustomResourceDefinition",
     "operatorgroups.operators.coreos.com", ""},
    {"operators/crds/05.subscriptions.json", "apiextensions.k8s.io/v1", "CustomResourceDefinition",
     "subscriptions.operators.coreos.com", ""},
    {"operators/olm/01.olm.json", "v1", "Namespace", "olm", ""},
    {"operators/olm/02.operators.json", "v1", "Namespace", "operators", ""},
    {"operators/olm/03.olm-operator-serviceaccount.json", "v1", "ServiceAccount",
     "olm-operator-serviceaccount", "olm"},
    {"operators/olm/04.system-controller-operator-lifecycle-manager.json",
     "rbac.authorization.k8s.io/v1", "ClusterRole", "system:controller:operator-lifecycle-manager",
     ""},
    {"operators/olm/05.olm-operator-binding-olm.json", "rbac.authorization.k8s.io/v1",
     "ClusterRoleBinding", "olm-operator-binding-olm", ""},
    {"operators/olm/06.olm-operator.json", "apps/v1", "Deployment", "olm-operator", "olm"},
    {"operators/olm/07.catalog-operator.json", "apps/v1", "Deployment", "catalog-operator", "olm"},
    {"operators/olm/08.aggregate-olm-edit.json", "rbac.authorization.k8s.io/v1", "ClusterRole",
     "aggregate-olm-edit", ""},
    {"operators/olm/09.aggregate-olm-view.json", "rbac.authorization.k8s.io/v1", "ClusterRole",
     "aggregate-olm-view", ""},
    {"operators/olm/10.global-operators.json", "operators.coreos.com/v1", "OperatorGroup",
     "global-operators", "operators"},
    {"operators/olm/11.olm-operators.json", "operators.coreos.com/v1", "OperatorGroup",
     "olm-operators", "olm"},
    {"operators/olm/12.packageserver.json", "operators.coreos.com/v1alpha1",
     "ClusterServiceVersion", "packageserver", "olm"},
    {"operators/olm/13.operatorhubio-catalog.json", "operators.coreos.com/v1alpha1",
     "CatalogSource", "operatorhubio-catalog", "olm"},
};

TEST(Manifests, EachDescribesItsObject) {
  for (const auto& [path, api_version, kind, name, ns] : kManifests) {
    SCOPED_TRACE(path);
    const json::value manifest = Must(ParseJson(Must(Asset(path))));
    const JsonView view(manifest);
    EXPECT_EQ(view["apiVersion"].TextView(), api_version);
    EXPECT_EQ(view["kind"].TextView(), kind);
    EXPECT_EQ(view["metadata"]["name"].TextView(), name);
    EXPECT_EQ(view["metadata"]["namespace"].TextView(), ns);
  }
}

}  // namespace
}  // namespace veltrane::addons
