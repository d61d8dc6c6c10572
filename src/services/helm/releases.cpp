#include "services/helm/releases.h"

#include <limits>

#include "base/text.h"
#include "base/yaml.h"

namespace veltrane::helm {
namespace {

constexpr std::string_view kNoValues = "null\n";

kube::Table ReleasesTable() {
  return kube::Table::WithColumns({
      {"Name", "Name of the release"},
      {"Revision", "Revision number of the release"},
      {"Updated", "Date when the release was last updated", 1},
      {"Status", "Status of the release"},
      {"Chart", "Name of the chart"},
      {"App Version", "The version of the application."},
  });
}

void AddReleaseRow(kube::Table& table, const Release& release, json::value object) {
  table.AddRow({release.name, release.RevisionInt(), release.updated, release.status, release.chart,
                release.app_version},
               std::move(object));
}

Result<TextResponse> Text(Result<std::string> output) {
  return TextResponse{TRY(std::move(output))};
}

}  // namespace

int64_t Release::RevisionInt() const {
  if (const auto number = ParseInt(revision)) return *number;
  const std::string_view digits = std::string_view(revision).substr(
      revision.starts_with('+') || revision.starts_with('-') ? 1 : 0);
  if (!IsDigits(digits)) return 0;
  return revision.starts_with('-') ? std::numeric_limits<int64_t>::min()
                                   : std::numeric_limits<int64_t>::max();
}

Result<std::vector<Release>> ListReleases(const Context& context, const Scope& scope) {
  return DecodeList<Release>(TRY(ExecuteHelm(context, scope, {"ls", "--output", "json"})));
}

Result<kube::Table> TableReleases(const Context& context, const Scope& scope) {
  auto table = ReleasesTable();
  for (const Release& release : TRY(ListReleases(context, scope))) {
    AddReleaseRow(table, release, kube::PartialObjectMetadata(release.name, release.ns));
  }
  return table;
}

Result<std::optional<Release>> GetRelease(const Context& context, const Scope& scope,
                                          std::string_view name) {
  const auto output =
      TRY(ExecuteHelm(context, scope, {"ls", "--filter", std::string(name), "--output", "json"}));
  for (Release& release : TRY(DecodeList<Release>(output))) {
    if (release.name != name) continue;
    release.metadata = {std::string(name), scope.ns};
    return std::move(release);
  }
  return std::nullopt;
}

Result<std::optional<kube::Table>> TableRelease(const Context& context, const Scope& scope,
                                                std::string_view name) {
  const auto release = TRY(GetRelease(context, scope, name));
  if (!release) return std::nullopt;
  auto table = ReleasesTable();
  AddReleaseRow(table, *release, ToJson(*release));
  return table;
}

Result<TextResponse> CreateRelease(const Context& context, const Scope& scope,
                                   const ReleaseBody& body, bool preview, const Secrets& secrets) {
  TRY(Positional("release name", body.name));
  TRY(Positional("chart", body.chart, secrets));
  Arguments arguments{"install", body.name, body.chart, "-f", "-", "--version", body.version};
  if (preview) arguments.emplace_back("--dry-run");
  return Text(ExecuteWithInput(context, scope, body.values, std::move(arguments), secrets));
}

Result<TextResponse> UpgradeRelease(const Context& context, const Scope& scope,
                                    const ReleaseBody& body, const Secrets& secrets) {
  TRY(Positional("release name", body.name));
  TRY(Positional("chart", body.chart, secrets));
  if (body.values.empty()) {
    return Text(ExecuteHelm(
        context, scope,
        {"upgrade", body.name, body.chart, "--reset-values", "--version", body.version}, secrets));
  }
  return Text(ExecuteWithInput(
      context, scope, body.values,
      {"upgrade", body.name, body.chart, "-f", "-", "--version", body.version}, secrets));
}

Secrets SecretsOf(const ReleaseBody& body) { return Secrets{body.chart}; }

Result<TextResponse> RollbackRelease(const Context& context, const Scope& scope,
                                     std::string_view name, std::string_view revision) {
  TRY(Positional("release name", name));
  TRY(Positional("revision", revision));
  return Text(ExecuteHelm(context, scope, {"rollback", std::string(name), std::string(revision)}));
}

Status DeleteRelease(const Context& context, const Scope& scope, std::string_view name) {
  TRY(Positional("release name", name));
  TRY(ExecuteHelm(context, scope, {"delete", std::string(name)}));
  return {};
}

Result<TextResponse> GetReleaseDetail(const Context& context, const Scope& scope, Detail detail,
                                      std::string_view name) {
  TRY(Positional("release name", name));
  static constexpr std::string_view kWords[] = {"hooks", "manifest", "notes"};
  const std::string word(kWords[static_cast<int>(detail)]);
  return Text(ExecuteHelm(context, scope, {"get", word, std::string(name)}));
}

Result<TextResponse> GetReleaseValues(const Context& context, const Scope& scope,
                                      std::string_view name) {
  TRY(Positional("release name", name));
  auto values =
      TRY(ExecuteHelm(context, scope, {"get", "values", std::string(name), "--output", "yaml"}));
  return TextResponse{values == kNoValues ? "" : std::move(values)};
}

Result<kube::Table> GetReleaseHistoryTable(const Context& context, const Scope& scope,
                                           std::string_view name) {
  TRY(Positional("release name", name));
  const auto output =
      TRY(ExecuteHelm(context, scope, {"history", std::string(name), "--output", "json"}));
  auto table = kube::Table::WithColumns({
      {"Revision", "Revision of the release"},
      {"Updated", "When the release revision was triggered"},
      {"Status", "The status of the release revision"},
      {"Chart", "The chart that was used for the deployment of the specific revision"},
      {"App Version", "The version of the application."},
      {"Description", "Description of the revision"},
  });
  for (const auto& entry : TRY(DecodeList<ReleaseRevision>(output))) {
    table.AddRow({entry.revision, entry.updated, entry.status, entry.chart, entry.app_version,
                  entry.description},
                 kube::PartialObjectMetadata(std::to_string(entry.revision), scope.ns));
  }
  return table;
}

Result<kube::Table> GetReleaseManifestTable(const Context& context, const Scope& scope,
                                            std::string_view name) {
  const auto manifest = TRY(GetReleaseDetail(context, scope, Detail::kManifest, name));
  const auto documents = TRY(ParseYamlStream(manifest.text, Scalars::kText));
  auto table = kube::Table::WithColumns({
      {"Name", "Name of the resource."},
      {"Kind", "Kind of the resource."},
      {"Namespace", "Namespace of the resource."},
  });
  for (const JsonView document : documents) {
    const auto kind = document["kind"].Text();
    if (kind.empty()) continue;
    const auto object_name = document["metadata"]["name"].Text();
    table.AddRow({object_name, kind, scope.ns}, kube::PartialObjectMetadata(object_name, scope.ns));
  }
  return table;
}

}  // namespace veltrane::helm
