#include "api/build_info.h"
#include "api/routes.h"

namespace veltrane::api {
namespace {

Reply Healthz(Call&) { return Json(json::object{{"buildInfo", ToJson(ThisBuild())}}); }

}  // namespace

void AddHealthRoutes(RouteTable& routes) {
  const About about{"healthz", "Show which build is running"};
  routes.Get("/healthz", Healthz, about).In(Group::kRoot);
  routes.Get("/healthz", Healthz, about);
}

}  // namespace veltrane::api
