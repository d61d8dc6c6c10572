/*
 * Runs the helm tool to search, show and manage chart repositories, and decodes what it prints
 * into records and tables. Names from the caller pass through Positional before they reach a
 * command line, and a refusal there ends the call before the tool starts. The table functions
 * build on the functions that return records, so both kinds of answer hold the same data. The
 * chart status is the exception: it filters the table of releases.
 */
#include "services/helm/charts.h"

#include <algorithm>

#include "base/text.h"
#include "base/yaml.h"
#include "services/helm/releases.h"

namespace veltrane::helm {
namespace {

// Failures that mean an empty list; the whole text must match.
constexpr std::string_view kNoRepositoriesConfigured =
    "exit status 1:Error: no repositories configured\n";
// The search and the repository list word the same state differently, so each passes its own text
// to ListOrNone.
constexpr std::string_view kNoRepositoriesToShow = "exit status 1:Error: no repositories to show\n";

// A chart file names two fields otherwise than the answer does; its other keys are the same.
struct Renamed {
  std::string_view file_key;
  std::string_view key;
};
constexpr Renamed kRenamed[] = {{"apiVersion", "api_version"}, {"appVersion", "app_version"}};

// Rewrites a chart file's keys to those that the Chart record decodes. {"apiVersion": "v2",
// "api_version": "x", "name": "web"} becomes {"api_version": "v2", "name": "web"}.
json::value WithAnswerKeys(const json::object& file) {
  json::object chart;
  for (const auto& [file_key, key] : kRenamed) {
    if (const auto* value = file.if_contains(file_key)) chart[key] = *value;
  }
  for (const auto& member : file) {
    const auto is_renamed = [&](const Renamed& renamed) {
      return member.key() == renamed.file_key || member.key() == renamed.key;
    };
    // Both spellings are skipped, so a stray "api_version" in the file can neither replace the
    // renamed value nor stand in for a missing one.
    if (!std::ranges::any_of(kRenamed, is_renamed)) chart[member.key()] = member.value();
  }
  return chart;
}

Result<std::string> Reference(std::string_view repository, std::string_view name) {
  std::string reference = fmt::format("{}/{}", repository, name);
  // The joined text is checked, since that is what the tool receives as one argument.
  TRY(Positional("chart", reference));
  return reference;
}

// A list command whose failure `empty` means that there is nothing to list.
template <IsRecord T>
Result<std::vector<T>> ListOrNone(const Context& context, Arguments arguments,
                                  std::string_view empty) {
  auto output = Execute(context, std::move(arguments));
  // Only this one failure turns into an empty list; the line below passes on the others.
  if (!output && output.error().message == empty) return std::vector<T>{};
  return DecodeList<T>(TRY(std::move(output)));
}

kube::Table ChartsTable() {
  return kube::Table::WithColumns({
      {"Name", "Name of the chart."},
      {"Chart Version", "The version of the chart."},
      {"App Version", "The version of the application."},
      {"Description", "The description of the application."},
  });
}

void AddChartRow(kube::Table& table, const Chart& chart, json::value object) {
  // The cells must keep the order of the columns in ChartsTable.
  table.AddRow({chart.name, chart.version, chart.app_version, chart.description},
               std::move(object));
}

// An optional "v" and a number, then nothing, or "." and a digit and anything.
bool IsVersion(std::string_view text) {
  if (text.starts_with('v')) text.remove_prefix(1);
  // The end of the leading digits. For "v1.2.0" the "v" is gone and this is 1, where "." and then
  // "2" follow, so it is a version. "12" has no other character and is one too, while "1.x" and
  // "ingress" are not.
  const size_t digits = text.find_first_not_of("0123456789");
  // The test for empty text is needed for a lone "v", where the search finds nothing and the next
  // line would accept it.
  if (digits == 0 || text.empty()) return false;
  if (digits == std::string_view::npos) return true;
  return text[digits] == '.' && digits + 1 < text.size() && IsDigit(text[digits + 1]);
}

}  // namespace

Result<std::vector<Chart>> ListCharts(const Context& context, std::string_view keyword) {
  TRY(Positional("keyword", keyword));
  return ListOrNone<Chart>(context, {"search", "repo", std::string(keyword), "-o", "json"},
                           kNoRepositoriesConfigured);
}

Result<kube::Table> TableCharts(const Context& context, std::string_view keyword) {
  auto table = ChartsTable();
  for (const Chart& chart : TRY(ListCharts(context, keyword))) {
    // The rows of a list carry an object with the chart's name alone; only TableChart attaches the
    // full record.
    AddChartRow(table, chart, kube::PartialObjectMetadata(chart.name));
  }
  return table;
}

Result<std::vector<Chart>> ListChartVersions(const Context& context, std::string_view repository,
                                             std::string_view name) {
  const auto reference = TRY(Reference(repository, name));
  // Not ListOrNone: with no repository configured, asking for a certain chart is an error.
  auto charts = TRY(DecodeList<Chart>(
      TRY(Execute(context, {"search", "repo", reference, "--versions", "-o", "json"}))));
  // The tool prints names with their repository, so they compare directly with the reference:
  // "stable/nginx" drops "stable/nginx-ingress".
  std::erase_if(charts, [&](const Chart& chart) { return chart.name != reference; });
  return charts;
}

Result<Chart> GetChart(const Context& context, std::string_view repository, std::string_view name) {
  const auto output = TRY(Execute(context, {"show", "chart", TRY(Reference(repository, name))}));
  // Scalars stay text, because an unquoted appVersion of 1.10 read as a number would become 1.1.
  const auto document = TRY(ParseYaml(output, Scalars::kText));
  if (!document.is_object()) return Fail("the chart file of {} holds no mapping", Quote(name));
  // The result of the decoding is dropped on purpose, so a field that does not fit the record does
  // not fail the call.
  Chart chart;
  (void)DecodeInto(WithAnswerKeys(document.get_object()), chart);
  // The file knows only its own name, such as "nginx"; the prefix makes it "stable/nginx", as in
  // the search.
  chart.name = fmt::format("{}/{}", repository, chart.name);
  return chart;
}

Result<kube::Table> TableChart(const Context& context, std::string_view repository,
                               std::string_view name) {
  const auto chart = TRY(GetChart(context, repository, name));
  auto table = ChartsTable();
  AddChartRow(table, chart, ToJson(chart));
  return table;
}

Result<ChartReadme> GetChartReadme(const Context& context, std::string_view repository,
                                   std::string_view name) {
  return ChartReadme{TRY(Execute(context, {"show", "readme", TRY(Reference(repository, name))}))};
}

Result<ChartValues> GetChartValues(const Context& context, std::string_view repository,
                                   std::string_view name, std::string_view version) {
  Arguments arguments{"show", "values", TRY(Reference(repository, name))};
  // Without the flag, the tool chooses the version itself.
  if (!version.empty()) arguments.insert(arguments.end(), {"--version", std::string(version)});
  return ChartValues{TRY(Execute(context, std::move(arguments)))};
}

bool IsChartOf(std::string_view chart, std::string_view name) {
  // The size is compared first, so that the index after the name lies within the text. With the
  // name "redis", "redis-ha-4.1.0" has its "-" there, but "ha-4.1.0" is no version.
  return chart.size() > name.size() && chart.starts_with(name) && chart[name.size()] == '-' &&
         IsVersion(chart.substr(name.size() + 1));
}

Result<kube::Table> GetChartStatus(const Context& context, Scope scope, std::string_view name) {
  // The scope is a copy, so clearing its namespace to cover them all leaves the caller's as it
  // was.
  scope.ns.clear();
  auto table = TRY(TableReleases(context, scope));
  std::erase_if(*table.rows, [&](const kube::TableRow& row) {
    // Cell 4 must hold the chart in the table that TableReleases builds; a change to its columns
    // has to be followed here.
    return !IsChartOf(JsonView(row.cells.at(4)).TextView(), name);
  });
  return table;
}

Result<std::vector<Repository>> ListRepositories(const Context& context) {
  return ListOrNone<Repository>(context, {"repo", "list", "-o", "json"}, kNoRepositoriesToShow);
}

Result<kube::Table> TableRepositories(const Context& context) {
  auto table = kube::Table::WithColumns(
      {{"Name", "Name of the repository"}, {"URL", "URL of the repository"}});
  for (const Repository& repository : TRY(ListRepositories(context))) {
    table.AddRow({repository.name, repository.url}, kube::PartialObjectMetadata(repository.name));
  }
  return table;
}

Status CreateRepository(const Context& context, const Repository& repository) {
  // Made before the first check, so that even an error about a malformed name or address is
  // masked.
  const Secrets secrets({repository.url}, {repository.password});
  TRY(Positional("repository name", repository.name, secrets));
  TRY(Positional("repository address", repository.url, secrets));
  Arguments arguments{"repo", "add", "--no-update", repository.name, repository.url};
  if (!repository.username.empty()) {
    arguments.insert(arguments.end(), {"--username", repository.username});
  }
  // The tool reads its input whole and drops a "\n" and then a "\r" from its end: this line
  // break keeps a password that itself ends in "\n", though one that ends in "\r" loses it.
  std::string input;
  // Without a password the flag is left out too, and the input stays empty.
  if (!repository.password.empty()) {
    arguments.emplace_back("--password-stdin");
    input = repository.password + "\n";
  }
  TRY(ExecuteWithInput(context, std::move(input), std::move(arguments), secrets));
  return {};
}

Status DeleteRepository(const Context& context, std::string_view name) {
  TRY(Positional("repository name", name));
  TRY(Execute(context, {"repo", "rm", std::string(name)}));
  return {};
}

}  // namespace veltrane::helm
