#include "services/addons/addons.h"

namespace veltrane::addons {
namespace {

constexpr std::string_view kHome = "kube-system";

// Fixed at the version that clients know, which clusters serve no longer from 1.22 on.
constexpr Object kApiService{"metrics-server/04.apiservice.json",
                             {"apiregistration.k8s.io", "v1beta1", "apiservices"}};

Addon Describe() {
  const std::vector<Object> aggregation{
      {"metrics-server/01.clusterrole.json", kube::kClusterRoles},
      {"metrics-server/02.clusterrolebinding.json", kube::kClusterRoleBindings},
      {"metrics-server/03.rolebinding.json", kube::kRoleBindings, kHome},
  };
  const std::vector<Object> server{
      {"metrics-server/05.serviceaccount.json", kube::kServiceAccounts, kHome},
      {"metrics-server/06.deployment.json", kube::kDeployments, kHome},
      {"metrics-server/07.service.json", kube::kServices, kHome},
      {"metrics-server/08.clusterrole.json", kube::kClusterRoles},
      {"metrics-server/09.clusterrolebinding.json", kube::kClusterRoleBindings},
  };
  return {
      .name = "metrics-server",
      .install = {{Action::kCreate, aggregation, Yield::kCreated},
                  {Action::kCreate, {kApiService}, Yield::kManifest},
                  {Action::kCreate, server, Yield::kCreated}},
      .removal = {{Action::kDelete, aggregation},
                  {Action::kDelete, {kApiService}},
                  {Action::kDelete, server}},
      .probe = {{Action::kRead, {kApiService}}},
  };
}

}  // namespace

const Addon& MetricsServer() {
  static const Addon kAddon = Describe();
  return kAddon;
}

}  // namespace veltrane::addons
