// The route table. Each file in handlers/ adds the routes of one feature.
#pragma once

#include "api/route.h"

namespace veltrane::api {

// Every route of the server.
RouteTable SetupRouter();

void AddHealthRoutes(RouteTable& routes);
void AddPreferenceRoutes(RouteTable& routes);
void AddUserRoutes(RouteTable& routes);
void AddBrowserRoutes(RouteTable& routes);

void AddKubeconfigRoutes(RouteTable& routes);
void AddCatalogRoutes(RouteTable& routes);
void AddResourceRoutes(RouteTable& routes);
void AddWatchRoutes(RouteTable& routes);
void AddCustomResourceRoutes(RouteTable& routes);
void AddStatusViewRoutes(RouteTable& routes);
void AddChangeRoutes(RouteTable& routes);
void AddBacklinkRoutes(RouteTable& routes);
void AddNamespaceRoutes(RouteTable& routes);
void AddCordonRoutes(RouteTable& routes);
void AddDashboardRoutes(RouteTable& routes);
void AddEventRoutes(RouteTable& routes);
void AddRevisionRoutes(RouteTable& routes);

void AddFormRoutes(RouteTable& routes);
void AddRolloutRoutes(RouteTable& routes);
void AddRoleListRoutes(RouteTable& routes);

void AddAddonRoutes(RouteTable& routes);
void AddOperatorRoutes(RouteTable& routes);

void AddMetricsRoutes(RouteTable& routes);
void AddPortForwardRoutes(RouteTable& routes);
void AddTerminalRoutes(RouteTable& routes);

void AddLogRoutes(RouteTable& routes);
void AddDebugContainerRoutes(RouteTable& routes);

void AddReleaseRoutes(RouteTable& routes);
void AddChartRoutes(RouteTable& routes);
void AddTektonRoutes(RouteTable& routes);
void AddArgoCdRoutes(RouteTable& routes);

// Describes the routes that are in the table by then, so it comes last.
void AddSwaggerRoutes(RouteTable& routes);

}  // namespace veltrane::api
