#include "services/helm/releases.h"

#include "api/routes.h"

namespace veltrane::api {
namespace {

// A read of one release's details, the same road for each.
struct ReleaseRead {
  std::string_view path;
  std::string_view summary;
  // Written at debug level on success.
  std::string_view message;
  std::string_view reason;
  Result<RawJson> (*read)(const Context& context, const helm::Scope& scope, std::string_view name);
};

template <helm::Detail kDetail>
Result<RawJson> ReadDetail(const Context& context, const helm::Scope& scope,
                           std::string_view name) {
  return ToRawJson(TRY(helm::GetReleaseDetail(context, scope, kDetail, name)));
}

template <auto kRead>
Result<RawJson> ReadAsJson(const Context& context, const helm::Scope& scope,
                           std::string_view name) {
  return ToRawJson(TRY(kRead(context, scope, name)));
}

constexpr ReleaseRead kReleaseReads[] = {
    {"/hooks", "Get the hooks of a release", "get release hooks", "cannot get release hooks",
     ReadDetail<helm::Detail::kHooks>},
    {"/manifest", "Get the manifest of a release", "get release manifest",
     "cannot get release manifest", ReadDetail<helm::Detail::kManifest>},
    {"/manifesttable", "Get the Table of the objects in a release's manifest",
     "get release manifest", "cannot get release manifest",
     ReadAsJson<helm::GetReleaseManifestTable>},
    {"/notes", "Get the notes of a release", "get release notes", "cannot get release notes",
     ReadDetail<helm::Detail::kNotes>},
    {"/values", "Get the values of a release", "get release values", "cannot get release values",
     ReadAsJson<helm::GetReleaseValues>},
    {"/history", "Get the Table of a release's revisions", "get release history",
     "cannot get release history", ReadAsJson<helm::GetReleaseHistoryTable>},
};

// The release's scope: the path's namespace, the query's context and the caller.
Result<helm::Scope> ScopeOf(Call& call, const QueryParams& query, std::string_view ns) {
  const Services& services = call.services();
  return helm::ScopeFor(services.settings, services.preferences, query.context, ns, call.Caller());
}

Reply ReadRelease(Call& call, const ReleaseRead& read, const QueryParams& query) {
  const auto& ns = call.Param("namespace");
  const auto& name = call.Param("name");
  const auto entry = log::With({{"context", query.context}, {"namespace", ns}, {"name", name}});
  const auto scope = TRY(ScopeOf(call, query, ns), read.reason);
  auto answer = TRY(read.read(call.context(), scope, name), read.reason);
  entry.Debug(read.message);
  return Json(std::move(answer));
}

Reply RollbackRelease(Call& call, const QueryParams& query) {
  const auto& ns = call.Param("namespace");
  const auto& name = call.Param("name");
  const auto& revision = call.Param("revision");
  const auto entry = log::With(
      {{"context", query.context}, {"namespace", ns}, {"name", name}, {"revision", revision}});
  const std::string_view reason = "cannot rollback release";
  const auto scope = TRY(ScopeOf(call, query, ns), reason);
  const auto report = TRY(helm::RollbackRelease(call.context(), scope, name, revision), reason);
  entry.Debug("release rollback ok");
  return Json(report);
}

Reply GetRelease(Call& call, const QueryParams& query) {
  const auto& ns = call.Param("namespace");
  const auto& name = call.Param("name");
  const auto entry = log::With(
      {{"context", query.context}, {"namespace", ns}, {"name", name}, {"table", query.table}});
  const std::string_view reason = "cannot get release";
  const auto scope = TRY(ScopeOf(call, query, ns), reason);
  if (query.table) {
    const auto table = TRY(helm::TableRelease(call.context(), scope, name), reason);
    return table ? Json(*table) : Empty(404);
  }
  const auto release = TRY(helm::GetRelease(call.context(), scope, name), reason);
  entry.Debug("get release");
  return release ? Json(*release) : Empty(404);
}

// The releases of the path's namespace, or of every namespace on the route without one.
Reply ListReleases(Call& call, const QueryParams& query) {
  const auto& ns = call.Param("namespace");
  log::Fields fields{{"context", query.context}};
  if (!ns.empty()) fields.emplace_back("namespace", ns);
  fields.emplace_back("table", query.table);
  const auto entry = log::With(std::move(fields));
  entry.Info("list releases");
  const std::string_view reason = "cannot list releases";
  const auto scope = TRY(ScopeOf(call, query, ns), reason);
  auto answer = query.table ? ToRawJson(TRY(helm::TableReleases(call.context(), scope), reason))
                            : ToRawJson(TRY(helm::ListReleases(call.context(), scope), reason));
  entry.Debug("releases listed");
  return Json(std::move(answer));
}

// Of the release routes only the install logs the caller, for whom it checks the connection. The
// chart may be an address with a password, which no line or answer of the call shows.
Reply CreateRelease(Call& call, const QueryParams& query, const Body<helm::ReleaseBody>& body) {
  const auto& ns = call.Param("namespace");
  const auto secrets = helm::SecretsOf(body);
  const auto entry = call.Log({{"context", query.context},
                               {"namespace", ns},
                               {"name", body.name},
                               {"chart", secrets.Mask(body.chart)},
                               {"version", body.version},
                               {"preview", query.preview}});
  // Only a check, which also gives the tool the preferences' search path and proxies.
  TRY(call.Connect(query.context));
  const std::string_view reason = "cannot create release";
  const auto scope = TRY(ScopeOf(call, query, ns), reason);
  const auto report =
      TRY(helm::CreateRelease(call.context(), scope, body, query.preview, secrets), reason);
  entry.Info("release created");
  return Json(report);
}

// The release named in the body is upgraded; the path's name stands in the log alone.
Reply UpgradeRelease(Call& call, const QueryParams& query, const Body<helm::ReleaseBody>& body) {
  const auto& ns = call.Param("namespace");
  const auto& name = call.Param("name");
  const auto entry = log::With({{"context", query.context}, {"namespace", ns}, {"name", name}});
  const std::string_view reason = "cannot upgrade release";
  const auto scope = TRY(ScopeOf(call, query, ns), reason);
  const auto report =
      TRY(helm::UpgradeRelease(call.context(), scope, body, helm::SecretsOf(body)), reason);
  entry.Debug("release upgraded");
  return Json(report);
}

Reply DeleteRelease(Call& call, const QueryParams& query) {
  const auto& ns = call.Param("namespace");
  const auto& name = call.Param("name");
  const auto entry = log::With({{"context", query.context}, {"namespace", ns}, {"name", name}});
  const std::string_view reason = "cannot delete release";
  const auto scope = TRY(ScopeOf(call, query, ns), reason);
  TRY(helm::DeleteRelease(call.context(), scope, name), reason);
  entry.Info("release deleted");
  return Empty(204);
}

}  // namespace

void AddReleaseRoutes(RouteTable& routes) {
  const std::string tag = "releases";
  const std::string releases = "/namespaces/:namespace/releases";
  const std::string release = releases + "/:name";
  routes.Get("/releases", ListReleases, {tag, "List the releases of every namespace"}).Cluster();
  routes.Get(releases, ListReleases, {tag, "List the releases of a namespace"}).Cluster();
  routes.Post(releases, CreateRelease, {tag, "Install or preview a release of a chart"}).Cluster();
  routes.Get(release, GetRelease, {tag, "Get a release"}).Cluster();
  routes.Put(release, UpgradeRelease, {tag, "Upgrade the release named in the body"}).Cluster();
  routes.Delete(release, DeleteRelease, {tag, "Delete a release"}).Cluster();
  routes
      .Put(release + "/revision/:revision", RollbackRelease,
           {tag, "Roll a release back to a revision"})
      .Cluster();
  for (const ReleaseRead& read : kReleaseReads) {
    const auto handler = [&read](Call& call, const QueryParams& query) {
      return ReadRelease(call, read, query);
    };
    routes.Get(release + std::string(read.path), handler, {tag, std::string(read.summary)})
        .Cluster();
  }
}

}  // namespace veltrane::api
