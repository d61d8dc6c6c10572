#include "services/cluster/connector.h"

namespace veltrane::cluster {
namespace {

// An empty element would stand for the working directory, so none is added.
std::string SearchPath(std::string_view extra) {
  std::string path = env::Get("BASE_PATH");
  for (const auto& folder : Split(extra, ':')) {
    if (!folder.empty()) path.append(path.empty() ? "" : ":").append(folder);
  }
  return path;
}

}  // namespace

Result<kube::Config> Connector::FromPreferences(std::string_view context) {
  const auto preferences = preferences_.ReadPreferences();
  env::Set({{"PATH", SearchPath(preferences.path)},
            {"HTTP_PROXY", preferences.http_proxy},
            {"HTTPS_PROXY", preferences.https_proxy},
            {"NO_PROXY", preferences.no_proxy}});
  return kubeconfigs_.Load(preferences.KubeconfigPaths(), context,
                           {preferences.http_proxy, preferences.https_proxy, preferences.no_proxy});
}

Result<kube::Config> Connector::GetConfig(std::string_view context,
                                          const identity::Headers& caller) {
  auto config = TRY(in_cluster_ ? in_cluster_connection_.Read() : FromPreferences(context));
  if (in_cluster_) config.context = context;
  if (!caller.as.empty()) config.impersonation = {.user = caller.as, .groups = caller.Groups()};
  return config;
}

Result<kube::Client> Connector::GetClient(std::string_view context,
                                          const identity::Headers& caller) {
  return kube::Client(transport_, TRY(GetConfig(context, caller)));
}

Result<kube::TableClient> Connector::GetTableClient(std::string_view context,
                                                    const identity::Headers& caller) {
  const auto client = TRY(GetClient(context, caller));
  return kube::TableClient(client, mappers_.For(client.config()));
}

}  // namespace veltrane::cluster
