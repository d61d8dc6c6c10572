#include "services/addons/addons.h"

namespace veltrane::addons {
namespace {

constexpr std::string_view kHome = "veltrane-ui";

constexpr Object kNamespace{"metrics-scraper/01.namespace.json", kube::kNamespaces};
constexpr Object kService{"metrics-scraper/02.service.json", kube::kServices, kHome};
constexpr Object kAccount{"metrics-scraper/03.serviceaccount.json", kube::kServiceAccounts, kHome};
constexpr Object kRole{"metrics-scraper/04.clusterrole.json", kube::kClusterRoles};
constexpr Object kBinding{"metrics-scraper/05.clusterrolebinding.json", kube::kClusterRoleBindings};
constexpr Object kDeployment{"metrics-scraper/06.deployment.json", kube::kDeployments, kHome};

}  // namespace

const Addon& MetricsScraper() {
  static const Addon kAddon{
      .name = "metrics-scraper",
      .install = {{Action::kCreateIfAbsent, {kNamespace}, Yield::kCreated},
                  {Action::kCreate,
                   {kAccount, kRole, kBinding, kDeployment, kService},
                   Yield::kCreated}},
      .removal = {{Action::kDelete, {kBinding, kRole, kService, kAccount, kDeployment}}},
      .probe = {{Action::kRead, {kService}}},
  };
  return kAddon;
}

}  // namespace veltrane::addons
