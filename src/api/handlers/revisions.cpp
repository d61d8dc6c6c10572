#include "services/cluster/revisions.h"

#include "api/routes.h"

namespace veltrane::api {
namespace {

struct RevisionQueryParams {
  QueryParams common;
  std::string revision;

  static constexpr auto kRecord =
      Record("RevisionQueryParams",
      Embed(&RevisionQueryParams::common),
      Field(&RevisionQueryParams::revision, "Revision", "revision").Numeric()
          .Describe("The revision to go back to"));
};

Reply GetRevisions(Call& call, const QueryParams& query) {
  const auto client = TRY(call.Connect(query.context));
  const auto& ns = call.Param("namespace");
  const auto& name = call.Param("name");
  const auto table = TRY(cluster::GetDeploymentRevisions(call.context(), client, ns, name),
                         "cannot get deployment revisions");
  call.Log({{"context", query.context}, {"namespace", ns}, {"name", name}})
      .Debug("get deployment revisions");
  return Json(table);
}

Reply UndoDeployment(Call& call, const RevisionQueryParams& undo) {
  const auto& [query, revision] = undo;
  const auto client = TRY(call.Connect(query.context));
  const auto& ns = call.Param("namespace");
  const auto& name = call.Param("name");
  auto deployment = TRY(cluster::UndoDeployment(call.context(), client, ns, name, revision),
                        "cannot undo deployment");
  call.Log({{"context", query.context}, {"namespace", ns}, {"name", name}, {"revision", revision}})
      .Debug("undo deployment");
  return Json(std::move(deployment));
}

}  // namespace

void AddRevisionRoutes(RouteTable& routes) {
  const std::string tag = "revisions";
  const std::string deployment = "/namespaces/:namespace/deployments/:name";
  routes
      .Get(deployment + "/revisions", GetRevisions,
           {tag, "Get the Table of a deployment's revisions"})
      .Cluster();
  routes.Post(deployment + "/undo", UndoDeployment, {tag, "Roll a deployment back to a revision"})
      .Cluster();
}

}  // namespace veltrane::api
