/*
 * Reports, installs and removes the cluster add-ons. The handlers that take an Addon are written
 * once, and AddRoutesOf ties them to one add-on and registers them under a path that ends in its
 * name. A handler first connects as the caller, so a failed connection is answered before the
 * cluster is asked or changed.
 */
#include "services/addons/addons.h"

#include "api/routes.h"

namespace veltrane::api {
namespace {

using addons::Addon;

// Only the connection is unwrapped with TRY; whatever the lookup returns goes into the answer as
// it is.
Reply ListAddons(Call& call, const QueryParams& query) {
  const auto client = TRY(call.Connect(query.context));
  const auto list = addons::ListAddons(call.context(), client);
  call.Log({{"context", query.context}}).Info("list addons");
  return Json(list);
}

Reply GetAddon(const Addon& addon, Call& call, const QueryParams& query) {
  const auto client = TRY(call.Connect(query.context));
  const auto presence = addon.Get(call.context(), client);
  call.Log({{"context", query.context}}).Info(fmt::format("get {}", addon.name));
  return Json(presence);
}

Reply CreateAddon(const Addon& addon, Call& call, const QueryParams& query) {
  const auto client = TRY(call.Connect(query.context));
  const auto documents = TRY(addon.Create(call.context(), client, query.preview),
                             fmt::format("cannot create addon {}", addon.name));
  // The message reads the same for a preview as for a real installation, so the "preview" field is
  // what tells the two apart in the log.
  call.Log({{"context", query.context}, {"preview", query.preview}})
      .Info(fmt::format("addon {} created", addon.name));
  return Json(documents);
}

Reply DeleteAddon(const Addon& addon, Call& call, const QueryParams& query) {
  const auto client = TRY(call.Connect(query.context));
  TRY(addon.Delete(call.context(), client), fmt::format("cannot delete addon {}", addon.name));
  call.Log({{"context", query.context}}).Info(fmt::format("addon {} deleted", addon.name));
  return Empty();
}

// Kept as clients call it: it checks the connection, and changes nothing.
Reply UpdateMetricsServer(Call& call, const QueryParams& query) {
  TRY(call.Connect(query.context));
  call.Log({{"context", query.context}}).Info("addon metrics-server updated");
  return Empty();
}

void AddRoutesOf(RouteTable& routes, const Addon& addon, const std::string& tag,
                 std::string_view title) {
  const std::string path = fmt::format("/addons/{}", addon.name);
  // Turns a handler that takes an add-on into one of the form that a route calls. The inner lambda
  // copies the handler but holds `addon` by reference, and it lives on in the route table after
  // this function has returned. The add-on passed in must therefore live as long as the routes do.
  const auto of_addon = [&](auto handler) {
    return [&addon, handler](Call& call, const QueryParams& query) {
      return handler(addon, call, query);
    };
  };
  routes.Get(path, of_addon(GetAddon), {tag, fmt::format("Tell whether {} is present", title)})
      .Cluster();
  routes.Post(path, of_addon(CreateAddon), {tag, fmt::format("Install {}", title)}).Cluster();
  routes.Delete(path, of_addon(DeleteAddon), {tag, fmt::format("Remove {}", title)}).Cluster();
}

}  // namespace

void AddAddonRoutes(RouteTable& routes) {
  // The number in this description has to follow the AddRoutesOf calls below.
  routes.Get("/addons", ListAddons, {"addons", "Tell which of the three add-ons are present"})
      .Cluster();
  AddRoutesOf(routes, addons::MetricsServer(), "metrics server", "metrics-server");
  // AddRoutesOf registers no PUT, so metrics-server alone gets one, on the same path as its other
  // routes.
  routes
      .Put("/addons/metrics-server", UpdateMetricsServer,
           {"metrics server", "Acknowledge an update of metrics-server; changes nothing"})
      .Cluster();
  AddRoutesOf(routes, addons::MetricsScraper(), "metrics scraper", "the metrics scraper");
  AddRoutesOf(routes, addons::Operators(), "operators", "the Operator Lifecycle Manager");
}

}  // namespace veltrane::api
