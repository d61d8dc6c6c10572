// What the front end is shown of the kubeconfig files: names and addresses, never a credential. A
// server's address that carries a password shows the mask in its place, "https://ann:REDACTED@h".
#pragma once

#include "kube/table.h"
#include "services/settings/preferences.h"

namespace veltrane::cluster {

struct KubeConfigCluster {
  std::string server;

  static constexpr auto kRecord =
      Record("KubeConfigCluster",
      Field(&KubeConfigCluster::server, "Server", "server").OmitEmpty());
};

struct KubeConfigClusters {
  std::string name;
  KubeConfigCluster cluster;

  static constexpr auto kRecord =
      Record("KubeConfigClusters",
      Field(&KubeConfigClusters::name, "Name", "name").OmitEmpty(),
      Field(&KubeConfigClusters::cluster, "Cluster", "cluster"));
};

struct KubeConfigContext {
  std::string cluster;
  std::string user;
  std::string ns;

  static constexpr auto kRecord =
      Record("KubeConfigContext",
      Field(&KubeConfigContext::cluster, "Cluster", "cluster").OmitEmpty(),
      Field(&KubeConfigContext::user, "User", "user").OmitEmpty(),
      Field(&KubeConfigContext::ns, "Namespace", "namespace").OmitEmpty());
};

struct KubeConfigContexts {
  std::string name;
  KubeConfigContext context;

  static constexpr auto kRecord =
      Record("KubeConfigContexts",
      Field(&KubeConfigContexts::name, "Name", "name").OmitEmpty(),
      Field(&KubeConfigContexts::context, "Context", "context"));
};

struct KubeConfigUsers {
  std::string name;

  static constexpr auto kRecord =
      Record("KubeConfigUsers",
      Field(&KubeConfigUsers::name, "Name", "name").OmitEmpty());
};

struct KubeConfig {
  std::string api_version;
  std::vector<KubeConfigClusters> clusters;
  std::vector<KubeConfigContexts> contexts;
  std::string current_context;
  std::string kind;
  std::optional<std::vector<KubeConfigUsers>> users;

  static constexpr auto kRecord = Record("KubeConfig",
      Field(&KubeConfig::api_version, "APIVersion", "apiVersion").OmitEmpty(),
      Field(&KubeConfig::clusters, "Clusters", "clusters"),
      Field(&KubeConfig::contexts, "Contexts", "contexts"),
      Field(&KubeConfig::current_context, "CurrentContext", "current-context").OmitEmpty(),
      Field(&KubeConfig::kind, "Kind", "kind"),
      Field(&KubeConfig::users, "Users", "users"));
};

// Every entry of every file, duplicates included, and the first file's current context. A file
// that cannot be read or parsed is logged. In in-cluster mode there is one context, "local".
KubeConfig ReadKubeConfig(const settings::Settings& settings,
                          const settings::PreferencesStore& preferences);

// A row for each context, with those named `active` marked.
kube::Table ListContexts(const KubeConfig& view, std::string_view active);

}  // namespace veltrane::cluster
