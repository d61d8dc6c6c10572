#include "api/routes.h"
#include "services/streams/forward_kinds.h"
#include "services/streams/forward_targets.h"
#include "services/streams/port_tables.h"

namespace veltrane::api {
namespace {

constexpr std::string_view kCannotRetrieve = "cannot retrieve port forward";

struct PortforwardQueryParams {
  bool table = false;

  static constexpr auto kRecord =
      Record("PortforwardQueryParams",
      Field(&PortforwardQueryParams::table, "Table", "table").Describe("Show data in table"));
};

bool IsDesktop(Call& call) { return call.services().settings.desktop; }

Reply StartPortforward(Call& call, const streams::ForwardKind& kind, const QueryParams& query) {
  const auto& ns = call.Param("namespace");
  const auto& name = call.Param("name");
  const int32_t port = streams::ReadPortNumber(call.Param("port"));
  const auto entry =
      call.Log({{"context", query.context}, {"namespace", ns}, {"name", name}, {"port", port}});
  const auto client = TRY(call.Connect(query.context));
  if (!IsDesktop(call)) return Refuse("cannot port forward in non-desktop mode", 405);
  entry.Info("starts portforward");

  auto& forwards = call.services().port_forwards;
  const auto target =
      TRY(streams::ResolveTarget(call.context(), client, query.context, kind, ns, name, port),
          "cannot start port forward");
  auto forward = TRY(forwards.Start(call.context(), client, target), "cannot start port forward");
  return Json(forward);
}

Reply StopPortforward(Call& call, const QueryParams& query) {
  const auto& name = call.Param("name");
  const auto& resource = call.Param("resource");
  const auto& ns = call.Param("namespace");
  const auto& port = call.Param("port");
  const auto entry =
      log::With({{"context", query.context}, {"namespace", ns}, {"name", name}, {"port", port}});
  if (!IsDesktop(call)) return Refuse("cannot stop port forward in non-desktop mode", 405);
  entry.Info("stops portforward");
  call.services().port_forwards.Stop(streams::ForwardKey(query.context, ns, resource, name, port));
  return Empty();
}

Reply ReadPortforwards(Call& call, Deferred<PortforwardQueryParams> deferred) {
  if (!IsDesktop(call)) return Refuse("cannot list port forwards in non-desktop mode", 405);
  const auto query = TRY(deferred.Bind());
  log::With({{"table", query.table}}).Info("list resources");
  const auto forwards = call.services().port_forwards.List();
  if (query.table) return Json(streams::ForwardsTable(forwards));
  return Json(forwards);
}

Reply ReadFilteredPortforwards(Call& call) {
  const auto& resource = call.Param("resource");
  if (!IsDesktop(call)) return Refuse("cannot list port forwards in non-desktop mode", 405);
  auto found =
      TRY(streams::ForwardsOfKind(call.services().port_forwards, resource), kCannotRetrieve);
  log::Debug("read portforward");
  return Json(found);
}

Reply ReadPortforward(Call& call) {
  const auto& ns = call.Param("namespace");
  const auto& resource = call.Param("resource");
  const auto& name = call.Param("name");
  if (!IsDesktop(call)) return Refuse("cannot list port forwards in non-desktop mode", 405);
  auto found = TRY(streams::ForwardsOfObject(call.services().port_forwards, ns, resource, name),
                   kCannotRetrieve);
  log::Debug("read portforward");
  return Json(found);
}

Reply ListPorts(Call& call, const QueryParams& query) {
  const auto& resource = call.Param("resource");
  const auto& name = call.Param("name");
  const auto entry = call.Log({{"context", query.context},
                               {"namespace", query.ns},
                               {"resource", resource},
                               {"name", name}});
  entry.Info("list ports");
  if (!IsDesktop(call)) return Refuse("cannot list ports in non-desktop mode", 405);
  // Here a cluster that cannot be reached is just another reason why no ports can be listed.
  const auto client =
      TRY(call.services().connector.GetClient(query.context, call.Caller()), kCannotRetrieve);
  auto table = TRY(streams::ListPorts(call.context(), client, call.services().port_forwards,
                                      query.context, query.ns, resource, name),
                   kCannotRetrieve);
  entry.Debug("read portforward");
  return Json(table);
}

}  // namespace

// The document tells a forward to one kind among that kind's routes, the rest among the routes
// of any kind.
void AddPortForwardRoutes(RouteTable& routes) {
  for (const streams::ForwardKind& kind : streams::kForwardKinds) {
    const std::string_view plural = kind.resource.plural;
    const std::string target = kind.pod == streams::PodOf::kItself
                                   ? "a pod"
                                   : fmt::format("a pod of one of the {}", plural);
    routes
        .Post(
            fmt::format("/portforward/:namespace/{}/:name/:port", plural),
            [&kind](Call& call, const QueryParams& query) {
              return StartPortforward(call, kind, query);
            },
            {std::string(plural), fmt::format("Forward a local port to {} (desktop mode)", target)})
        .Cluster();
  }
  routes.Delete("/portforward/:namespace/:resource/:name/:port", StopPortforward,
                {"resources", "Stop a port forward (desktop mode)"});
  routes.Get("/portforward", ReadPortforwards, {"resources", "List the port forwards"});
  routes.Get("/filteredportforward/:resource", ReadFilteredPortforwards,
             {"resources", "List the port forwards of a kind"});
  routes.Get("/portforward/:namespace/:resource/:name", ReadPortforward,
             {"resources", "List the port forwards of an object"});
  routes
      .Get("/ports/:resource/:name", ListPorts,
           {"resources", "List the ports of an object that can be forwarded"})
      .Cluster();
}

}  // namespace veltrane::api
