#include "services/cluster/kubeconfig_view.h"

#include "base/file.h"
#include "base/log.h"
#include "base/record_json.h"
#include "base/yaml.h"
#include "http/url.h"

namespace veltrane::cluster {
namespace {

// A server's address may carry a user and a password, of which the view shows the user alone.
void MaskPassword(std::string& address) {
  if (const auto password = http::PasswordOfAddress(address)) {
    address.replace(password->data() - address.data(), password->size(), log::kMask);
  }
}

// As much of the file as can be understood.
KubeConfig ReadKubeConfigAsYaml(const std::string& path) {
  KubeConfig file;
  const auto text = ReadFile(path);
  if (!text) {
    log::Error("cannot read kubernetes config");
    return file;
  }
  json::value document;
  const Status parsed = ParseYamlPartly(*text, Scalars::kText, document);
  const Status decoded = DecodeInto(document, file);
  if (const Status& status = parsed ? decoded : parsed; !status) {
    log::Error("cannot parse kubernetes config" + status.error().message);
  }
  for (auto& entry : file.clusters) MaskPassword(entry.cluster.server);
  return file;
}

template <typename T>
void Append(std::vector<T>& list, const std::vector<T>& more) {
  list.insert(list.end(), more.begin(), more.end());
}

}  // namespace

KubeConfig ReadKubeConfig(const settings::Settings& settings,
                          const settings::PreferencesStore& preferences) {
  KubeConfig view{.api_version = "v1", .kind = "Config"};
  if (settings.in_cluster) {
    view.current_context = "local";
    view.clusters.push_back({.name = "local"});
    view.contexts.push_back({.name = "local", .context = {.cluster = "local", .user = "local"}});
    return view;
  }

  view.users.emplace();
  const auto paths = preferences.ReadPreferences().KubeconfigPaths();
  for (const auto& path : paths) {
    const KubeConfig file = ReadKubeConfigAsYaml(path);
    if (&path == paths.data()) view.current_context = file.current_context;
    Append(view.clusters, file.clusters);
    Append(view.contexts, file.contexts);
    if (file.users) Append(*view.users, *file.users);
  }
  return view;
}

kube::Table ListContexts(const KubeConfig& view, std::string_view active) {
  auto table = kube::Table::WithColumns({{"Name", "Name of the context"},
                                         {"User", "User of the context"},
                                         {"Namespace", "Default namespace for the context"},
                                         {"Active", "Active context"},
                                         {"Cluster", "Cluster of the context", 1}});
  table.rows.reset();  // without contexts the rows are null
  for (const auto& [name, context] : view.contexts) {
    table.AddRow({name, context.user, context.ns, name == active ? "true" : "", context.cluster},
                 kube::PartialObjectMetadata(name));
  }
  return table;
}

}  // namespace veltrane::cluster
