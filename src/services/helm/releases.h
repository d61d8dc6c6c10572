// Releases, through the helm tool: listed, read, installed or previewed, upgraded, rolled back,
// deleted, and their hooks, manifest, notes, values and history. Each operation is one run in
// its scope (runner.h); a release name or chart from a request that begins with "-" is refused
// before the tool starts.
#pragma once

#include <optional>

#include "kube/table.h"
#include "services/helm/records.h"
#include "services/helm/runner.h"

namespace veltrane::helm {

// The releases of the scope's namespace, or of all when it has none, in the tool's order.
Result<std::vector<Release>> ListReleases(const Context& context, const Scope& scope);
Result<kube::Table> TableReleases(const Context& context, const Scope& scope);

// The release of exactly that name, with "metadata" set to its name and the scope's namespace.
// The tool's filter is a pattern, so it may list others.
Result<std::optional<Release>> GetRelease(const Context& context, const Scope& scope,
                                          std::string_view name);
Result<std::optional<kube::Table>> TableRelease(const Context& context, const Scope& scope,
                                                std::string_view name);

// Installs the body's chart and version as its release, with its values on standard input; a
// preview renders and installs nothing. `secrets` are those of the body's chart, an address that
// may carry a password (SecretsOf).
Result<TextResponse> CreateRelease(const Context& context, const Scope& scope,
                                   const ReleaseBody& body, bool preview, const Secrets& secrets);

// Upgrades the body's release. Without values, the chart's defaults replace the release's own.
Result<TextResponse> UpgradeRelease(const Context& context, const Scope& scope,
                                    const ReleaseBody& body, const Secrets& secrets);

// The password of the body's chart, when it is an address that holds one.
Secrets SecretsOf(const ReleaseBody& body);

// The revision is the tool's to refuse.
Result<TextResponse> RollbackRelease(const Context& context, const Scope& scope,
                                     std::string_view name, std::string_view revision);

Status DeleteRelease(const Context& context, const Scope& scope, std::string_view name);

// What "helm get" prints of a release.
enum class Detail { kHooks, kManifest, kNotes };
Result<TextResponse> GetReleaseDetail(const Context& context, const Scope& scope, Detail detail,
                                      std::string_view name);

// The release's own values as YAML; empty when it has none.
Result<TextResponse> GetReleaseValues(const Context& context, const Scope& scope,
                                      std::string_view name);

Result<kube::Table> GetReleaseHistoryTable(const Context& context, const Scope& scope,
                                           std::string_view name);

// A row for each object of the release's manifest that has a kind, in the scope's namespace
// whatever the object says.
Result<kube::Table> GetReleaseManifestTable(const Context& context, const Scope& scope,
                                            std::string_view name);

}  // namespace veltrane::helm
