#include "services/helm/charts.h"

#include "api/routes.h"

namespace veltrane::api {
namespace {

// The query of the chart and repository routes, which take no context.
struct TableQueryParams {
  bool table = false;

  static constexpr auto kRecord =
      Record("ChartQueryParams",
      Field(&TableQueryParams::table, "Table", "table").Describe("Show data in table"));
};

struct ChartSearchQueryParams {
  std::string keyword;
  TableQueryParams common;

  static constexpr auto kRecord =
      Record("ChartSearchQueryParams",
      Field(&ChartSearchQueryParams::keyword, "Keyword", "keyword")
          .Describe("What the chart's name or description holds"),
      Embed(&ChartSearchQueryParams::common));
};

struct ChartValuesQueryParams {
  std::string version;

  static constexpr auto kRecord =
      Record("ChartValuesQueryParams",
      Field(&ChartValuesQueryParams::version, "Version", "version")
          .Describe("The chart's version; the newest without one"));
};

Reply ListCharts(Call& call, const ChartSearchQueryParams& search) {
  const auto& [keyword, query] = search;
  log::With({{"table", query.table}}).Info("list charts");
  const std::string_view reason = "cannot list charts";
  if (query.table) return Json(TRY(helm::TableCharts(call.context(), keyword), reason));
  return Json(TRY(helm::ListCharts(call.context(), keyword), reason));
}

Reply GetChart(Call& call, const TableQueryParams& query) {
  const auto& repository = call.Param("repository");
  const auto& name = call.Param("name");
  log::With({{"table", query.table}}).Info("get chart");
  const std::string_view reason = "cannot get chart";
  if (query.table) return Json(TRY(helm::TableChart(call.context(), repository, name), reason));
  return Json(TRY(helm::GetChart(call.context(), repository, name), reason));
}

// A read of one chart that binds nothing and logs before the run, the same road for each.
struct ChartRead {
  std::string_view path;
  std::string_view summary;
  // Written at info level, without fields, before the run.
  std::string_view message;
  std::string_view reason;
  Result<RawJson> (*read)(const Context& context, std::string_view repository,
                          std::string_view name);
};

template <auto kRead>
Result<RawJson> ReadAsJson(const Context& context, std::string_view repository,
                           std::string_view name) {
  return ToRawJson(TRY(kRead(context, repository, name)));
}

constexpr ChartRead kChartReads[] = {
    {"/readme", "Get the readme of a chart", "get chart readme", "cannot get chart readme",
     ReadAsJson<helm::GetChartReadme>},
    {"/versions", "List every version of a chart", "list chart versions",
     "cannot list chart versions", ReadAsJson<helm::ListChartVersions>},
};

Reply ReadChart(Call& call, const ChartRead& read) {
  const auto& repository = call.Param("repository");
  const auto& name = call.Param("name");
  log::Info(read.message);
  return Json(TRY(read.read(call.context(), repository, name), read.reason));
}

Reply GetChartValues(Call& call, const ChartValuesQueryParams& query) {
  const auto& repository = call.Param("repository");
  const auto& name = call.Param("name");
  const auto& [version] = query;
  const auto values = TRY(helm::GetChartValues(call.context(), repository, name, version),
                          "cannot get chart values");
  log::With({{"repository", repository}, {"name", name}, {"version", version}})
      .Info("get chart values");
  return Json(values);
}

Reply ListRepositories(Call& call, const TableQueryParams& query) {
  log::With({{"table", query.table}}).Info("list repositories");
  const std::string_view reason = "cannot list repositories";
  auto answer = query.table ? ToRawJson(TRY(helm::TableRepositories(call.context()), reason))
                            : ToRawJson(TRY(helm::ListRepositories(call.context()), reason));
  log::Debug("repositories list");
  return Json(std::move(answer));
}

Reply CreateRepository(Call& call, const Body<helm::Repository>& repository) {
  const auto entry = log::With({{"name", repository.name}});
  TRY(helm::CreateRepository(call.context(), repository), "cannot create repository");
  entry.Info("repository created");
  return Empty();
}

Reply DeleteRepository(Call& call) {
  const auto& name = call.Param("name");
  const auto entry = log::With({{"name", name}});
  TRY(helm::DeleteRepository(call.context(), name), "cannot delete repository");
  entry.Info("repository deleted");
  return Empty();
}

}  // namespace

void AddChartRoutes(RouteTable& routes) {
  const std::string tag = "charts";
  const std::string chart = "/charts/:repository/:name";
  routes.Get("/charts", ListCharts, {tag, "Search the charts of the chart repositories"});
  routes.Get(chart, GetChart, {tag, "Get a chart"});
  routes.Get(chart + "/values", GetChartValues, {tag, "Get the default values of a chart"})
      .SkipBadPairs();
  for (const ChartRead& read : kChartReads) {
    const auto handler = [&read](Call& call) { return ReadChart(call, read); };
    routes.Get(chart + std::string(read.path), handler, {tag, std::string(read.summary)});
  }

  const std::string repositories = "/repositories";
  routes.Get(repositories, ListRepositories, {"repositories", "List the chart repositories"});
  routes.Post(repositories, CreateRepository, {"repositories", "Add a chart repository"});
  routes.Delete(repositories + "/:name", DeleteRepository,
                {"repositories", "Remove a chart repository"});
}

}  // namespace veltrane::api
