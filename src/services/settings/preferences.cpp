#include "services/settings/preferences.h"

#include "base/log.h"
#include "base/path.h"
#include "base/record_json.h"
#include "base/text.h"

namespace veltrane::settings {

std::vector<std::string> Preferences::KubeconfigPaths() const {
  if (kubeconfig.empty()) return {};
  auto paths = Split(kubeconfig, ':');
  for (auto& file : paths) file = ExpandPath(file);
  return paths;
}

Preferences PreferencesStore::ReadPreferences() const {
  Preferences preferences{
      .kubeconfig = "~/.kube/config", .show_container_names = true, .default_shell = "sh"};
  if (const auto text = file_.Read(); !text) {
    log::Error("cannot open preferences");
  } else if (const auto stored = ParseJson(*text)) {
    static_cast<void>(DecodeInto(*stored, preferences));
  }
  preferences.is_web = web_;
  return preferences;
}

Status PreferencesStore::UpdatePreferences(const Preferences& preferences) const {
  auto written = file_.Write(ToRawJson(preferences).text);
  if (!written) log::Error("cannot write preferences");
  return written;
}

}  // namespace veltrane::settings
