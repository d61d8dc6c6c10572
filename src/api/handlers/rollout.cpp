#include "services/forms/rollout.h"

#include "api/routes.h"

namespace veltrane::api {
namespace {

struct Restartable {
  kube::Resource resource;
  std::string_view word;
};

constexpr Restartable kRestartables[] = {
    {kube::kDeployments, "deployment"},
    {kube::kStatefulSets, "statefulset"},
    {kube::kDaemonSets, "daemonset"},
};

Reply Restart(Call& call, const Restartable& kind, const QueryParams& query) {
  const auto client = TRY(call.Connect(query.context));
  const auto& ns = call.Param("namespace");
  const auto& name = call.Param("name");
  auto object = TRY(forms::Restart(call.context(), client, kind.resource, ns, name),
                    fmt::format("cannot restart {}", kind.word));
  call.Log({{"context", query.context}, {"namespace", ns}, {"name", name}})
      .Info(fmt::format("{} restarted", kind.word));
  return Json(std::move(object));
}

Reply UpdateVersion(Call& call, const QueryParams& query,
                    const Body<forms::UpdateVersion>& update) {
  const auto client = TRY(call.Connect(query.context));
  const auto& ns = call.Param("namespace");
  const auto& name = call.Param("name");
  auto deployment = TRY(forms::UpdateImages(call.context(), client, ns, name, update),
                        "cannot update deployment versions");
  call.Log({{"context", query.context}, {"namespace", ns}, {"name", name}})
      .Info("deployment versions updated");
  return Json(std::move(deployment));
}

}  // namespace

void AddRolloutRoutes(RouteTable& routes) {
  for (const Restartable& kind : kRestartables) {
    const std::string plural(kind.resource.plural);
    const auto handler = [kind](Call& call, const QueryParams& query) {
      return Restart(call, kind, query);
    };
    routes
        .Post("/namespaces/:namespace/" + plural + "/:name/rollout/restart", handler,
              {plural, fmt::format("Replace the pods of a {} by a rolling restart", kind.word)})
        .Cluster();
  }
  routes
      .Put("/namespaces/:namespace/deployments/:name/updateversion", UpdateVersion,
           {"deployments", "Give the named containers of a deployment new images"})
      .Cluster();
}

}  // namespace veltrane::api
