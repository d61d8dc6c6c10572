#include "api/object_entry.h"
#include "api/routes.h"
#include "api/watch_stream.h"
#include "services/cluster/resources.h"

namespace veltrane::api {
namespace {

struct StreamQueryParams {
  QueryParams common;
  std::string resource_version;

  static constexpr auto kRecord =
      Record("StreamQueryParams",
      Embed(&StreamQueryParams::common),
      Field(&StreamQueryParams::resource_version, "ResourceVersion", "resourceVersion")
          .Describe("The version to start watching from"));
};

Reply StreamResources(Call& call, const StreamQueryParams& stream) {
  const auto& [query, version] = stream;
  const auto& kind = call.Param("kind");
  const auto entry = call.Log({{"context", query.context},
                               {"namespace", query.ns},
                               {"kind", kind},
                               {"table", query.table},
                               {"resourceVersion", version}});
  entry.Info("Streaming resources");
  const auto tables = TRY(call.ConnectTables(query.context));
  auto watch =
      TRY(cluster::WatchResourcesTableStream(call.context(), tables, kind, query.ns, version),
          kCannotWatch);
  StreamWatch(call, watch);
  entry.Info("Stopping streaming resources");
  return Empty();
}

Reply StreamResource(Call& call, const QueryParams& query) {
  const auto& kind = call.Param("kind");
  const auto& name = call.Param("name");
  const auto entry = ObjectEntry(call, query, {{"table", query.table}});
  entry.Info("Streaming resource");
  const auto tables = TRY(call.ConnectTables(query.context));
  auto watch = TRY(cluster::WatchResourceTableStream(call.context(), tables, kind, query.ns, name),
                   kCannotWatch);
  StreamWatch(call, watch);
  entry.Info("Stopping streaming resource");
  return Empty();
}

}  // namespace

void AddWatchRoutes(RouteTable& routes) {
  routes
      .Get("/stream/kind/:kind", StreamResources,
           {"resources", "Follow the objects of any kind as server-sent Tables"})
      .Cluster();
  routes
      .Get("/stream/kind/:kind/:name", StreamResource,
           {"resources", "Follow one object as server-sent Tables"})
      .Cluster();
}

}  // namespace veltrane::api
