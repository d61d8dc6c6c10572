// The user's preferences, kept in "preferences.json".
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/record.h"
#include "services/settings/local_file.h"

namespace veltrane::settings {

// The server acts on the proxies, the kubeconfig files and the path. The rest is the front end's.
struct Preferences {
  // The files that `kubeconfig` names, expanded, in their order.
  std::vector<std::string> KubeconfigPaths() const;

  std::string http_proxy;
  std::string https_proxy;
  std::string kubeconfig;
  std::string no_proxy;
  std::string path;
  bool send_anonymized_usage_data = false;
  int64_t pagination = 0;
  bool sticky_menus = false;
  std::optional<bool> show_container_names;
  std::string default_shell;
  int64_t default_logs_size = 0;
  bool disable_metrics_columns = false;
  bool light_theme = false;
  std::optional<bool> is_web;

  static constexpr auto kRecord = Record("Preferences",
      Field(&Preferences::http_proxy, "HTTPProxy", "httpProxy").OmitEmpty(),
      Field(&Preferences::https_proxy, "HTTPSProxy", "httpsProxy").OmitEmpty(),
      Field(&Preferences::kubeconfig, "Kubeconfig", "kubeconfig").Required(),
      Field(&Preferences::no_proxy, "NoProxy", "noProxy").OmitEmpty(),
      Field(&Preferences::path, "Path", "path").OmitEmpty(),
      Field(&Preferences::send_anonymized_usage_data, "SendAnonymizedUsageData",
            "sendAnonymizedUsageData").OmitEmpty(),
      Field(&Preferences::pagination, "Pagination", "pagination").OmitEmpty(),
      Field(&Preferences::sticky_menus, "StickyMenus", "stickyMenus").OmitEmpty(),
      Field(&Preferences::show_container_names, "ShowContainerNames",
            "showContainerNames").OmitEmpty(),
      Field(&Preferences::default_shell, "DefaultShell", "defaultShell").OmitEmpty(),
      Field(&Preferences::default_logs_size, "DefaultLogsSize", "defaultLogsSize").OmitEmpty(),
      Field(&Preferences::disable_metrics_columns, "DisableMetricsColumns",
            "disableMetricsColumns"),
      Field(&Preferences::light_theme, "LightTheme", "lightTheme"),
      Field(&Preferences::is_web, "IsWeb", "isWeb").OmitEmpty());
};

// Looks at the file at every read and reads it again unless it is certainly unchanged
// (`IsUnchanged`), so a change holds at the next read. Thread-safe.
class PreferencesStore {
 public:
  explicit PreferencesStore(const Settings& settings)
      : file_(settings, "preferences.json"), web_(settings.web) {}

  // What the file holds, over the defaults. What cannot be read or understood keeps its default.
  Preferences ReadPreferences() const;

  // Makes `preferences` the whole content of the file.
  Status UpdatePreferences(const Preferences& preferences) const;

 private:
  LocalFile file_;
  bool web_;
  mutable FileMemo<Preferences> read_;
};

}  // namespace veltrane::settings
