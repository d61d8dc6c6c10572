/*
 * Opens a link in a browser on the machine where the server runs, but only in desktop mode and
 * only after the link has passed a check of its first character.
 */
#include "services/desktop/browser.h"

#include "api/routes.h"

namespace veltrane::api {
namespace {

struct LinkQueryParams {
  std::optional<std::string> url;

  static constexpr auto kRecord =
      Record("LinkQueryParams",
      Field(&LinkQueryParams::url, "URL", "url").Required().Describe("The link to open"));
};

Reply OpenLink(Call& call, const LinkQueryParams& query) {
  // Binding refuses a query without "url", as the field is marked Required(), and the dereferences
  // of `link` below rely on that.
  const auto& [link] = query;
  if (!call.services().settings.desktop) return Refuse("cannot open link in non-desktop mode", 405);
  // The command would take it for an option.
  if (link->starts_with('-')) return Invalid("a link may not begin with \"-\"");
  TRY(desktop::OpenBrowser(std::string(*link)), "cannot open link");
  log::With({{"url", *link}}).Info("opened link");
  return Empty();
}

}  // namespace

void AddBrowserRoutes(RouteTable& routes) {
  routes.Post("/browser", OpenLink, {"browser", "Open a link on this machine (desktop mode)"});
}

}  // namespace veltrane::api
