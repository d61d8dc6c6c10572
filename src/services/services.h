// The state of the process.
#pragma once

#include "services/cluster/catalog.h"
#include "services/cluster/connector.h"
#include "services/settings/preferences.h"
#include "services/settings/users.h"
#include "services/streams/port_forwards.h"

namespace veltrane {

// Made once by main and shared by every request. Each member is thread-safe.
struct Services {
  explicit Services(settings::Settings loaded) : settings(std::move(loaded)) {}

  const settings::Settings settings;
  settings::PreferencesStore preferences{settings};
  settings::UserStore users{settings};
  cluster::Connector connector{settings, preferences};
  cluster::Catalog catalog;
  streams::PortForwards port_forwards;
};

}  // namespace veltrane
