#include "services/argocd/applications.h"

#include "base/yaml.h"

namespace veltrane::argocd {
namespace {

Result<RawJson> Create(const Context& context, const kube::Client& client, kube::Resource resource,
                       std::string_view ns, const json::value& object) {
  return client.Relay(context, kube::Request::Create(resource, ns, WriteJson(object)));
}

json::object SyncPolicy(const ReqApplication& request) {
  json::array options;
  if (request.auto_sync && request.validate_resources) options.emplace_back("Validate=false");
  json::object policy;
  if (request.auto_sync) {
    policy["automated"] = {{"prune", request.prune_resources}, {"selfHeal", request.self_heal}};
  }
  policy["syncOptions"] = std::move(options);
  return policy;
}

}  // namespace

Result<json::value> ReadFlatSpec(std::string_view text) {
  if (text.empty()) return json::object();
  auto spec = TRY(ParseYaml(text, Scalars::kText));
  if (spec.is_null()) return spec;
  if (!spec.is_object()) return Fail("yaml: the spec is no mapping of texts");
  for (auto& member : spec.get_object()) {
    if (member.value().is_structured()) {
      return Fail("yaml: the value of {} in the spec is not a text", member.key());
    }
    if (member.value().is_null()) member.value() = "";
  }
  return spec;
}

Result<RawJson> CreateOptionsArgoCD(const Context& context, const kube::Client& client,
                                    std::string_view spec, std::string_view ns,
                                    std::string_view name, bool preview) {
  json::value argocd = json::object{
      {"kind", "ArgoCD"},
      {"apiVersion", kArgoCds.ApiVersion()},
      {"metadata", {{"name", name}}},
      {"spec", TRY(ReadFlatSpec(spec))},
  };
  if (!preview) return Create(context, client, kArgoCds, ns, argocd);
  SortMembers(argocd);
  return RawJson{WriteJson(argocd)};
}

Result<RawJson> CreateApplications(const Context& context, const kube::Client& client,
                                   std::string_view ns, const ReqApplication& request,
                                   bool preview) {
  const json::value application = json::object{
      {"kind", "Application"},
      {"apiVersion", kApplications.ApiVersion()},
      {"metadata", {{"name", request.name}}},
      {"spec",
       {
           {"destination", {{"namespace", request.ns}, {"server", request.server}}},
           {"source",
            {{"path", request.path},
             {"repoURL", request.repo_url},
             {"targetRevision", request.target_revision},
             {"chart", request.chart}}},
           {"project", request.project},
           {"syncPolicy", SyncPolicy(request)},
       }},
  };
  if (preview) return RawJson{WriteJson(application)};
  return Create(context, client, kApplications, ns, application);
}

}  // namespace veltrane::argocd
