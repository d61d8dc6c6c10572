// Argo CD instances and applications, made through the caller's connection.
#pragma once

#include "base/record.h"
#include "kube/client.h"

namespace veltrane::argocd {

inline constexpr kube::Resource kArgoCds{"argoproj.io", "v1alpha1", "argocds"};
inline constexpr kube::Resource kApplications{"argoproj.io", "v1alpha1", "applications"};

// The body that makes an Argo CD instance. Its spec is YAML text.
struct ArgoOptions {
  std::string name;
  std::string spec;

  static constexpr auto kRecord =
      Record("ArgoOptions",
      Field(&ArgoOptions::name, "Name", "name"),
      Field(&ArgoOptions::spec, "Spec", "spec"));
};

// The body that makes an application. "namespace" is where it deploys to, not where it lives.
struct ReqApplication {
  std::string name;
  std::string project;
  bool auto_sync = false;
  // These three count only with "autoSync".
  bool prune_resources = false;
  bool self_heal = false;
  bool validate_resources = false;
  std::string path;
  std::string repo_url;
  std::string target_revision;
  std::string chart;
  std::string ns;
  std::string server;

  static constexpr auto kRecord = Record("ReqApplication",
      Field(&ReqApplication::name, "Name", "name"),
      Field(&ReqApplication::project, "Project", "project"),
      Field(&ReqApplication::auto_sync, "AutoSync", "autoSync"),
      Field(&ReqApplication::prune_resources, "PruneResources", "pruneResources"),
      Field(&ReqApplication::self_heal, "SelfHeal", "selfHeal"),
      Field(&ReqApplication::validate_resources, "ValidateResources", "validateResources"),
      Field(&ReqApplication::path, "Path", "path"),
      Field(&ReqApplication::repo_url, "RepoURL", "repoURL"),
      Field(&ReqApplication::target_revision, "TargetRevision", "targetRevision"),
      Field(&ReqApplication::chart, "Chart", "chart"),
      Field(&ReqApplication::ns, "Namespace", "namespace"),
      Field(&ReqApplication::server, "Server", "server"));
};

// The spec text as a flat mapping of texts: numbers and booleans keep their text, a null is "".
// An empty text is an empty mapping, and a text without a document is null. A nested value, or a
// document that is no mapping, fails.
Result<json::value> ReadFlatSpec(std::string_view text);

// An ArgoCD object of that name and spec in `ns`. A preview sends nothing and returns it with its
// members in the order of their keys.
Result<RawJson> CreateOptionsArgoCD(const Context& context, const kube::Client& client,
                                    std::string_view spec, std::string_view ns,
                                    std::string_view name, bool preview);

// An Application in `ns`. A preview sends nothing and returns it as built.
Result<RawJson> CreateApplications(const Context& context, const kube::Client& client,
                                   std::string_view ns, const ReqApplication& request,
                                   bool preview);

}  // namespace veltrane::argocd
