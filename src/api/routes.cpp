#include "api/routes.h"

namespace veltrane::api {

RouteTable SetupRouter() {
  RouteTable routes;
  AddHealthRoutes(routes);
  AddPreferenceRoutes(routes);
  AddUserRoutes(routes);
  AddBrowserRoutes(routes);

  AddKubeconfigRoutes(routes);
  AddCatalogRoutes(routes);
  AddResourceRoutes(routes);
  AddWatchRoutes(routes);
  AddCustomResourceRoutes(routes);
  AddStatusViewRoutes(routes);
  AddChangeRoutes(routes);
  AddBacklinkRoutes(routes);
  AddNamespaceRoutes(routes);
  AddCordonRoutes(routes);
  AddDashboardRoutes(routes);
  AddEventRoutes(routes);
  AddRevisionRoutes(routes);

  AddFormRoutes(routes);
  AddRolloutRoutes(routes);
  AddRoleListRoutes(routes);

  AddAddonRoutes(routes);
  AddOperatorRoutes(routes);

  AddMetricsRoutes(routes);
  AddPortForwardRoutes(routes);
  AddTerminalRoutes(routes);

  AddLogRoutes(routes);
  AddDebugContainerRoutes(routes);

  AddReleaseRoutes(routes);
  AddChartRoutes(routes);
  AddTektonRoutes(routes);
  AddArgoCdRoutes(routes);

  AddSwaggerRoutes(routes);
  return routes;
}

}  // namespace veltrane::api
