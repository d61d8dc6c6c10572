// Whether an add-on, or an operator, is present in a cluster.
#pragma once

#include <string>

#include "base/record.h"

namespace veltrane::addons {

struct ClusterAddon {
  std::string name;
  bool status = false;

  static constexpr auto kRecord =
      Record("ClusterAddon",
      Field(&ClusterAddon::name, "Name", "name"),
      Field(&ClusterAddon::status, "Status", "status"));
};

}  // namespace veltrane::addons
