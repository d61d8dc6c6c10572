#include "api/routes.h"
#include "services/operators/catalog.h"
#include "services/operators/install.h"
#include "services/operators/subscriptions.h"

namespace veltrane::api {
namespace {

using operators::OperatorOptions;

constexpr std::string_view kCannotInstall = "cannot install operator";
constexpr std::string_view kCannotDelete = "cannot delete operator";

// The common query with one flag more; a query without "context" is refused as the common one is.
struct UninstallQueryParams : QueryParams {
  bool uninstall_crds = false;

  static constexpr auto kRecord = QueryParams::kRecord.With(
      Field(&UninstallQueryParams::uninstall_crds, "UninstallCRDs", "uninstallCRDs")
          .Flag()
          .Describe("Also delete the operator's definitions, and all objects of their kinds"));
};

Reply ListOperators(Call& call) {
  const auto list =
      TRY(operators::ListOperatorsManagement(call.context(), call.services().settings),
          "cannot list operators");
  log::Info("list operators ");  // with its space, kept as clients know it
  return Json(list);
}

Reply GetOperator(Call& call) {
  const auto& name = call.Param("name");
  const auto package =
      TRY(operators::GetOperatorManagement(call.context(), call.services().settings, name),
          // Worded as clients know it.
          "cannot a operators name: " + name);
  log::With({{"name", name}}).Info("get operator");
  return Json(package);
}

Reply GetOperatorStatus(Call& call, const QueryParams& query) {
  const auto client = TRY(call.Connect(query.context));
  const auto& name = call.Param("name");
  const auto presence =
      operators::GetOperatorManagementStatus(call.context(), client, query.ns, name);
  call.Log({{"context", query.context}, {"namespace", query.ns}, {"name", name}})
      .Info("get status operator");
  return Json(presence);
}

Reply ListSubscriptions(Call& call, const QueryParams& query) {
  const auto client = TRY(call.Connect(query.context));
  const auto subscriptions = TRY(operators::ListSubscriptionsManagement(call.context(), client),
                                 "cannot list subscriptions");
  call.Log({{"context", query.context}})
      .Info("list subscriptions ");  // with its space, kept as clients know it
  return Json(subscriptions);
}

Reply Installed(const Call& call, const QueryParams& query) {
  call.Log({{"context", query.context}, {"name", call.Param("name")}})
      .Info("create install operator");  // kept as clients know it
  return Json(json::value("ok"));
}

Reply InstallOperator(Call& call, const QueryParams& query) {
  const auto client = TRY(call.Connect(query.context));
  TRY(operators::InstallOperator(call.context(), client, call.Param("name")), kCannotInstall);
  return Installed(call, query);
}

Reply InstallOperatorOptions(Call& call, const QueryParams& query,
                             const Body<OperatorOptions>& options) {
  const auto client = TRY(call.Connect(query.context));
  TRY(operators::InstallOperatorWithOptions(call.context(), client, call.Param("name"), options),
      kCannotInstall);
  return Installed(call, query);
}

Reply Uninstalled(const Call& call, const UninstallQueryParams& query, std::string_view ns) {
  call.Log({{"context", query.context},
            {"namespace", ns},
            {"uninstallCRDs", query.uninstall_crds},
            {"name", call.Param("name")}})
      .Info("delete operator");
  return Json(json::value("ok"));
}

Reply DeleteInstallOperators(Call& call, const UninstallQueryParams& query) {
  const auto client = TRY(call.Connect(query.context));
  TRY(operators::DeleteInstallOperator(call.context(), client, call.Param("name"),
                                       query.uninstall_crds),
      kCannotDelete);
  return Uninstalled(call, query, query.ns);
}

Reply DeleteInstallOperatorsOptions(Call& call, const UninstallQueryParams& query) {
  const auto client = TRY(call.Connect(query.context));
  const auto& ns = call.Param("namespace");
  TRY(operators::DeleteInstallOperatorOptions(call.context(), client, ns, call.Param("name"),
                                              query.uninstall_crds),
      kCannotDelete);
  return Uninstalled(call, query, ns);
}

}  // namespace

void AddOperatorRoutes(RouteTable& routes) {
  const std::string tag = "operators management";
  const std::string one = "/operators/:name";
  routes.Get("/operators", ListOperators, {tag, "List the operators of the public catalogue"});
  routes.Get(one, GetOperator, {tag, "Describe a package of the public catalogue"});
  routes
      .Get(one + "/status", GetOperatorStatus,
           {tag, "Tell whether an operator was installed without options"})
      .Cluster();
  routes.Post(one, InstallOperator, {tag, "Install an operator from its default channel"})
      .Cluster();
  routes
      .Delete(one, DeleteInstallOperators,
              {tag, "Uninstall an operator that was installed without options"})
      .Cluster();
  routes
      .Post("/operatorsOptions/:name", InstallOperatorOptions,
            {tag, "Install an operator with a chosen namespace, channel and approval"})
      .Cluster();
  routes
      .Delete("/operatorsOptions/namespace/:namespace/:name", DeleteInstallOperatorsOptions,
              {tag, "Uninstall an operator that was installed with options"})
      .Cluster();
  routes
      .Get("/subscriptions", ListSubscriptions,
           {"subscriptions", "List the operator subscriptions of all namespaces"})
      .Cluster();
}

}  // namespace veltrane::api
