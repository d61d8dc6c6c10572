/*
 * Fetches the operator catalogue's listing, or its entry for one package, and returns the parsed
 * JSON. The public functions only choose a path and a query, and Read builds the address, makes
 * the request and checks the status before it parses.
 */
#include "services/operators/catalog.h"

#include "http/client/client.h"

namespace veltrane::operators {
namespace {

// Far beyond the catalogue's whole listing, and a bound on what a catalogue that has gone wrong
// can make the server hold.
constexpr size_t kMostAnswer = size_t{16} << 20;

Result<json::value> Read(const Context& context, const settings::Settings& settings,
                         std::string_view path, const http::Query& query) {
  std::string_view base = settings.catalog_url;
  if (base.empty()) return Fail("the setting \"{}\" is not set", settings::kCatalogUrlKey);
  // Each path begins with a slash, so one at the end of the setting is dropped to avoid a double.
  // Only one is removed.
  if (base.ends_with('/')) base.remove_suffix(1);
  const auto answer =
      TRY(http::GetRequest(context, fmt::format("{}{}", base, path), kMostAnswer, query));
  // Checked before parsing, so that an error that comes with a JSON body is not passed on as an
  // answer.
  if (answer.status < 200 || answer.status > 299) {
    return Fail("the catalogue answered with the status {}", answer.status);
  }
  return ParseJson(answer.body);
}

}  // namespace

Result<json::value> ListOperatorsManagement(const Context& context,
                                            const settings::Settings& settings) {
  return Read(context, settings, "/api/operators", {});
}

Result<json::value> GetOperatorManagement(const Context& context,
                                          const settings::Settings& settings,
                                          std::string_view name) {
  http::Query query;
  query.Add("packageName", name);
  return Read(context, settings, "/api/operator", query);
}

}  // namespace veltrane::operators
