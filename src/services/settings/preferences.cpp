/*
 * Lays the stored preferences over built-in defaults and remembers the result with the file's
 * stamp, so an unchanged file is not parsed again. An update only writes the file, and the next
 * read finds the change through the stamp.
 */
#include "services/settings/preferences.h"

#include "base/log.h"
#include "base/path.h"
#include "base/record_json.h"
#include "base/text.h"

namespace veltrane::settings {

std::vector<std::string> Preferences::KubeconfigPaths() const {
  if (kubeconfig.empty()) return {};
  // For example, "~/a:/b" gives two paths, the first with its tilde expanded.
  auto paths = Split(kubeconfig, ':');
  for (auto& file : paths) file = ExpandPath(file);
  return paths;
}

Preferences PreferencesStore::ReadPreferences() const {
  if (const auto [last, unchanged] = read_.Find(file_.path()); unchanged) return *last;
  Preferences preferences{.kubeconfig = "~/.kube/config",
                          .show_container_names = true,
                          .default_shell = "sh",
                          .is_web = web_};
  auto read = file_.ReadStamped();
  if (!read) {
    log::Error("cannot open preferences");
    // Returned without being remembered, so the next read tries the file again.
    return preferences;
  }
  if (const auto stored = ParseJson(read->content)) {
    static_cast<void>(DecodeInto(*stored, preferences));
    // Set again because the stored value may have replaced it, and the server's mode must win.
    preferences.is_web = web_;
  }
  read_.Keep(file_.path(), read->stamp, std::make_shared<const Preferences>(preferences));
  return preferences;
}

Status PreferencesStore::UpdatePreferences(const Preferences& preferences) const {
  auto written = file_.Write(ToRawJson(preferences).text);
  if (!written) log::Error("cannot write preferences");
  return written;
}

}  // namespace veltrane::settings
