#include "api/routes.h"
#include "services/cluster/kubeconfig_view.h"
#include "services/cluster/login.h"

namespace veltrane::api {
namespace {

struct ContextQueryParams {
  std::string context;

  static constexpr auto kRecord =
      Record("ContextQueryParams",
      Field(&ContextQueryParams::context, "Context", "context")
          .Describe("The context to mark as active"));
};

Reply ReadKubeConfig(Call& call) {
  const auto view = cluster::ReadKubeConfig(call.services().settings, call.services().preferences);
  log::Info("kubeconfig read");
  return Json(view);
}

Reply ListContexts(Call& call, Deferred<ContextQueryParams> deferred) {
  log::Info("list contexts");
  const auto query = TRY(deferred.Bind());
  const auto view = cluster::ReadKubeConfig(call.services().settings, call.services().preferences);
  log::With({{"context", query.context}}).Debug("contexts list");
  return Json(cluster::ListContexts(view, query.context));
}

Reply Login(Call& call, const QueryParams& query) {
  const auto client = TRY(call.Connect(query.context));
  TRY(cluster::Login(call.context(), client), "cannot login", 401);
  call.Log({{"context", query.context}}).Info("login ok");
  return Json(json::object{{"status", true}});
}

}  // namespace

void AddKubeconfigRoutes(RouteTable& routes) {
  routes.Get("/config", ReadKubeConfig,
             {"config", "Show the kubeconfig files without their credentials"});
  routes.Get("/contexts", ListContexts, {"contexts", "List the kubeconfig contexts as a Table"});
  routes.Get("/login", Login, {"contexts", "Check that a context's cluster accepts the caller"})
      .Cluster();
}

}  // namespace veltrane::api
