// The only way in which the server itself reaches a cluster.
#pragma once

#include "kube/config/in_cluster.h"
#include "kube/config/kubeconfig.h"
#include "kube/table_client.h"
#include "services/identity/headers.h"
#include "services/settings/preferences.h"

namespace veltrane::cluster {

// Makes the connection of a context and a caller: from the preferences' kubeconfig files or, in
// in-cluster mode, from the pod's service account. The files are looked at in every call, and read
// again unless they are certainly unchanged, so a change holds at the next one. Nothing is sent to
// the cluster. Thread-safe; must outlive its clients.
class Connector {
 public:
  Connector(const settings::Settings& settings, const settings::PreferencesStore& preferences)
      : in_cluster_(settings.in_cluster),
        preferences_(preferences),
        mappers_(settings.PathOf("cache")) {}

  // A caller with an identity is impersonated. In kubeconfig mode this also writes the preferences'
  // search path and proxies into the environment table, for the programs that are started later.
  Result<kube::Config> GetConfig(std::string_view context, const identity::Headers& caller);

  Result<kube::Client> GetClient(std::string_view context, const identity::Headers& caller);
  Result<kube::TableClient> GetTableClient(std::string_view context,
                                           const identity::Headers& caller);

 private:
  Result<kube::Config> FromPreferences(std::string_view context);

  const bool in_cluster_;
  const settings::PreferencesStore& preferences_;
  kube::KubeconfigLoader kubeconfigs_;
  kube::InClusterConnection in_cluster_connection_;
  kube::Transport transport_;
  kube::Mappers mappers_;
};

}  // namespace veltrane::cluster
