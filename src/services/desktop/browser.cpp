#include "services/desktop/browser.h"

#include "base/process.h"

namespace veltrane::desktop {

Status OpenBrowser(const std::string& link) {
  return StartProcess({LookPath("open") ? "open" : "xdg-open", {link}});
}

}  // namespace veltrane::desktop
