#include "api/routes.h"

namespace veltrane::api {
namespace {

using settings::Preferences;

Reply ReadPreferences(Call& call) {
  const auto preferences = call.services().preferences.ReadPreferences();
  log::Debug("preferences read");
  return Json(preferences);
}

Reply UpdatePreferences(Call& call, const Body<Preferences>& preferences) {
  if (!call.services().users.IsPrivileged(call.Caller().as)) {
    return Invalid("You have no privilege to update preferences");
  }
  TRY(call.services().preferences.UpdatePreferences(preferences), "cannot update preferences");
  log::Info("preferences updated");
  return Json(preferences);
}

}  // namespace

void AddPreferenceRoutes(RouteTable& routes) {
  // The front end reads its preferences before it has an identity.
  routes.Get("/preferences", ReadPreferences, {"preferences", "Read the preferences"})
      .Identity()
      .In(Group::kApiTokenOnly);
  routes.Put("/preferences", UpdatePreferences, {"preferences", "Replace the preferences"})
      .Identity();
}

}  // namespace veltrane::api
