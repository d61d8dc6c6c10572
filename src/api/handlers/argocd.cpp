/*
 * Creates Argo CD instances and applications as the caller, or previews them when the query says
 * so. Both handlers prepare a log entry first, then connect and call the service, and write the
 * entry only at the end. A failure on the way returns through TRY, so a "created" line means that
 * the service call succeeded.
 */
#include "api/routes.h"
#include "services/argocd/applications.h"

namespace veltrane::api {
namespace {

// The instance's namespace is taken from the query and its name from the body, since this route's
// path carries neither.
Reply CreateBasicApplications(Call& call, const QueryParams& query,
                              const Body<argocd::ArgoOptions>& body) {
  const auto entry = call.Log({{"context", query.context},
                               {"namespace", query.ns},
                               {"name", body.name},
                               {"preview", query.preview},
                               {"options", body.spec}});
  const auto client = TRY(call.Connect(query.context));
  auto argocd = TRY(argocd::CreateOptionsArgoCD(call.context(), client, body.spec, query.ns,
                                                body.name, query.preview),
                    "cannot create basic argocd");
  entry.Info("basic argocd created");
  return Json(std::move(argocd));
}

// The application lives in the path's namespace; the body's is where it deploys to.
Reply CreateApplications(Call& call, const QueryParams& query,
                         const Body<argocd::ReqApplication>& body) {
  // The reference points into the call's own parameters, which outlive the handler, so no copy is
  // needed.
  const auto& ns = call.Param("namespace");
  const auto entry =
      call.Log({{"context", query.context}, {"namespace", ns}, {"preview", query.preview}});
  const auto client = TRY(call.Connect(query.context));
  auto application =
      TRY(argocd::CreateApplications(call.context(), client, ns, body, query.preview),
          "cannot create application argocd");
  entry.Info("application argocd created");
  return Json(std::move(application));
}

}  // namespace

void AddArgoCdRoutes(RouteTable& routes) {
  const std::string tag = "argocd management";
  routes
      .Post("/argo/argocds", CreateBasicApplications,
            {tag, "Create or preview an Argo CD instance from a flat YAML spec"})
      .Cluster();
  routes
      .Post("/namespaces/:namespace/applications", CreateApplications,
            {tag, "Create or preview an Argo CD application"})
      .Cluster();
}

}  // namespace veltrane::api
