// Links on the user's own machine.
#pragma once

#include <string>

#include "base/result.h"

namespace veltrane::desktop {

// Hands `link` to the system's "open", or to "xdg-open" where there is none, and does not wait.
Status OpenBrowser(const std::string& link);

}  // namespace veltrane::desktop
