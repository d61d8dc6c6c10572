// Which object of a kind is meant.
#pragma once

#include <string>

#include "base/record.h"

namespace veltrane::cluster {

struct Metadata {
  std::string name;
  std::string ns;

  static constexpr auto kRecord =
      Record("Metadata",
      Field(&Metadata::name, "Name", "name"),
      Field(&Metadata::ns, "Namespace", "namespace").OmitEmpty());
};

}  // namespace veltrane::cluster
