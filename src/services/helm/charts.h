// Charts of the configured chart repositories, and the repositories themselves, through the helm
// tool. These commands carry no namespace and no context: they work on the tool's own repository
// settings, except the chart status, which lists the releases of a cluster.
#pragma once

#include "kube/table.h"
#include "services/helm/records.h"
#include "services/helm/runner.h"

namespace veltrane::helm {

// The charts that the keyword finds; none when no repository is configured.
Result<std::vector<Chart>> ListCharts(const Context& context, std::string_view keyword);
Result<kube::Table> TableCharts(const Context& context, std::string_view keyword);

// Every version of the chart "<repository>/<name>" and of no other, although the tool's search
// also finds the charts whose names merely contain it.
Result<std::vector<Chart>> ListChartVersions(const Context& context, std::string_view repository,
                                             std::string_view name);

// The chart file, named "<repository>/<its own name>". A file that holds no mapping fails.
Result<Chart> GetChart(const Context& context, std::string_view repository, std::string_view name);
// Its one row carries the chart as its object.
Result<kube::Table> TableChart(const Context& context, std::string_view repository,
                               std::string_view name);

Result<ChartReadme> GetChartReadme(const Context& context, std::string_view repository,
                                   std::string_view name);

// The chart's default values: of `version`, or of the version the tool picks when it is empty.
Result<ChartValues> GetChartValues(const Context& context, std::string_view repository,
                                   std::string_view name, std::string_view version);

// The rows of the releases Table of every namespace whose chart is `name` followed by "-" and a
// version: "nginx" keeps "nginx-1.2.0" but not "nginx-ingress-4.0.1". The scope's namespace is
// not used.
Result<kube::Table> GetChartStatus(const Context& context, Scope scope, std::string_view name);

// Whether `chart`, as the tool prints it ("<name>-<version>"), is of the chart `name`.
bool IsChartOf(std::string_view chart, std::string_view name);

// The repositories; none when none is configured.
Result<std::vector<Repository>> ListRepositories(const Context& context);
Result<kube::Table> TableRepositories(const Context& context);

// Adds the repository without downloading its index. The password goes to the tool's standard
// input, never onto its command line, which every local user may read; it and that of the
// address are masked in the log and in the error.
Status CreateRepository(const Context& context, const Repository& repository);

Status DeleteRepository(const Context& context, std::string_view name);

}  // namespace veltrane::helm
