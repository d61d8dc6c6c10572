/*
 * Carries out a Related description, either as a Table or as a watch, by testing which alternative
 * its variant holds. Lists and single objects are passed on as the table client gives them. Only a
 * set of several names is decoded, because its Tables have to be merged into one.
 */
#include "services/cluster/related.h"

#include "base/record_json.h"
#include "kube/table.h"

namespace veltrane::cluster {
namespace {

Result<kube::Table> GetTable(const Context& context, const kube::TableClient& tables,
                             const kube::TableQuery& query, std::string_view name) {
  const auto table = TRY(tables.Get(context, query, name));
  return Decode<kube::Table>(table.text);
}

// The columns and other fields come from the first Table that could be read, the rows from each of
// them in the order of the names. With names a, b and c, where b fails, the result has a's columns
// and the rows of a, then c.
RawJson MergedTable(const Context& context, const kube::TableClient& tables,
                    const kube::TableQuery& query, const std::vector<std::string>& names) {
  std::optional<kube::Table> merged;
  std::vector<kube::TableRow> rows;
  for (const std::string& name : names) {
    auto table = GetTable(context, tables, query, name);
    if (!table) continue;
    // The rows must be taken out before the next line moves the whole Table away.
    if (table->rows) std::ranges::move(*table->rows, std::back_inserter(rows));
    if (!merged) merged = *std::move(table);
  }
  // If no name could be read, or there were none, the result is a default Table with an empty list
  // of rows, not a failure.
  if (!merged) merged.emplace();
  merged->rows = std::move(rows);
  return ToRawJson(*merged);
}

}  // namespace

Result<RawJson> GetRelatedTable(const Context& context, const kube::TableClient& tables,
                                const Related& related) {
  const kube::TableQuery query{related.plural, related.ns, related.include};
  if (const auto* selected = std::get_if<Related::Selected>(&related.which)) {
    return tables.List(context, query, selected->options);
  }
  if (const auto* named = std::get_if<Related::Named>(&related.which)) {
    return tables.Get(context, query, named->name);
  }
  if (const auto* several = std::get_if<Related::Several>(&related.which)) {
    return MergedTable(context, tables, query, several->names);
  }
  return tables.List(context, query, std::get<Related::None>(related.which).options);
}

Result<std::optional<kube::Watch>> WatchRelated(const Context& context,
                                                const kube::TableClient& tables,
                                                const Related& related) {
  // This is tested here alone, so a description that cannot be watched still gives its Table.
  TRY(related.watchable);
  const kube::TableQuery query{related.plural, related.ns, related.include};
  if (const auto* selected = std::get_if<Related::Selected>(&related.which)) {
    return tables.Watch(context, query, selected->options);
  }
  if (const auto* named = std::get_if<Related::Named>(&related.which)) {
    return tables.WatchByName(context, query, named->name);
  }
  const auto* several = std::get_if<Related::Several>(&related.which);
  // A null pointer means the None alternative, the only one left by now. An empty list of names
  // ends the same way, and the test keeps front() from being called on it.
  if (several == nullptr || several->names.empty()) return std::nullopt;
  return tables.WatchByName(context, query, several->names.front());
}

}  // namespace veltrane::cluster
