#include "services/streams/debug_containers.h"

#include "api/routes.h"

namespace veltrane::api {
namespace {

struct EphemeralQueryParams {
  QueryParams common;
  std::string image;

  static constexpr auto kRecord = Record("EphemeralQueryParams",
      Embed(&EphemeralQueryParams::common),
      Field(&EphemeralQueryParams::image, "Image", "image")
          .Describe("The image of the debug container"));
};

Reply CreateEphemeral(Call& call, const EphemeralQueryParams& query) {
  const auto& ns = call.Param("namespace");
  const auto& name = call.Param("name");
  const auto entry = call.Log({{"context", query.common.context},
                               {"namespace", ns},
                               {"name", name},
                               {"preview", query.common.preview}});
  const auto client = TRY(call.Connect(query.common.context));
  auto list = TRY(streams::CreateEphemerals(call.context(), client, ns, name, query.image,
                                            query.common.preview),
                  "cannot create ephemeral container");
  entry.Info("ephemeral container created");
  return Json(std::move(list));
}

}  // namespace

void AddDebugContainerRoutes(RouteTable& routes) {
  routes
      .Post("/namespaces/:namespace/pods/:name/ephemeralcontainers", CreateEphemeral,
            // The tag is spelled as clients know it.
            {"ephemerals containers", "Add a debug container with a terminal to a running pod"})
      .Cluster();
}

}  // namespace veltrane::api
