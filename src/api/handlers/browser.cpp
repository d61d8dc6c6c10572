#include "services/desktop/browser.h"

#include "api/routes.h"

namespace veltrane::api {
namespace {

Reply OpenLink(Call& call) {
  const auto link = call.FindQueryParam("url");
  if (!link) return Invalid("the query parameter \"url\" is required");
  if (!call.services().settings.desktop) return Refuse("cannot open link in non-desktop mode", 405);
  // The command would take it for an option.
  if (link->starts_with('-')) return Invalid("a link may not begin with \"-\"");
  TRY(desktop::OpenBrowser(std::string(*link)), "cannot open link");
  log::With({{"url", *link}}).Info("opened link");
  return Empty();
}

}  // namespace

void AddBrowserRoutes(RouteTable& routes) {
  routes.Post("/browser", OpenLink, {"browser", "Open a link on this machine (desktop mode)"})
      .Query({.key = "url", .description = "The link to open", .required = true});
}

}  // namespace veltrane::api
