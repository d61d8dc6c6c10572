// The files of manifests/, which the build compiles into the program. Thread-safe.
#pragma once

#include <string>
#include <string_view>

#include "base/result.h"

namespace veltrane::addons {

// The text of the manifest at exactly that path, such as "metrics-server/07.service.json". A
// backslash counts as a slash.
Result<std::string> Asset(std::string_view name);

}  // namespace veltrane::addons
