/*
 * Builds the Swagger description from the route table. ReadDoc walks the routes, Operation
 * describes one of them, and Parameters gathers what it takes from the path, the query, the
 * identity headers and the body. A single `definitions` object is passed down by reference through
 * these steps, so the schemas they describe are collected in one place and written out next to the
 * paths.
 */
#include "api/document.h"

#include "base/text.h"

namespace veltrane::api {
namespace {

json::object Parameter(std::string_view in, const Route::QueryKey& parameter) {
  json::object object{{"type", parameter.type},
                      {"description", parameter.description},
                      {"name", parameter.key},
                      {"in", in}};
  // Swagger takes a missing "required" as false, so the key is written only when it is true.
  if (parameter.required) object["required"] = true;
  return object;
}

json::array Parameters(const Route& route, json::object& definitions) {
  json::array parameters;
  // The path itself is the source of these parameters: "/kind/:kind/:name" yields "kind" and then
  // "name", with the descriptions "The resource kind" and "The name". Segments without a colon are
  // fixed text and are skipped.
  for (const auto& segment : Split(route.path, '/')) {
    if (!segment.starts_with(':')) continue;
    const std::string name = segment.substr(1);
    const std::string description = name == "kind" ? "The resource kind" : "The " + name;
    parameters.push_back(
        Parameter("path", {.key = name, .description = description, .required = true}));
  }
  for (const auto& key : route.query) parameters.push_back(Parameter("query", key));
  if (route.identity) {
    parameters.push_back(Parameter("header", {kUserHeader, "User impersonation"}));
    parameters.push_back(Parameter("header", {kGroupsHeader, "Group impersonation"}));
  }
  if (route.body) {
    parameters.push_back(json::object{{"description", fmt::format("The {}", route.body->name)},
                                      {"name", route.body->name},
                                      {"in", "body"},
                                      {"required", true},
                                      {"schema", route.body->describe(definitions)}});
  }
  return parameters;
}

// The base path is "/api/", so a WebSocket route shows its own prefix.
std::string DocumentedPath(const Route& route) {
  auto segments = Split(route.group == Group::kWs ? route.FullPath() : route.path, '/');
  for (auto& segment : segments) {
    // Doubled braces are fmt's way to write a literal one, so ":kind" becomes "{kind}", the form
    // in which Swagger marks a path parameter.
    if (segment.starts_with(':')) segment = fmt::format("{{{}}}", segment.substr(1));
  }
  return Join(segments, "/");
}

json::object Operation(const Route& route, json::object& definitions) {
  std::string description = route.about.summary + ".";
  if (route.group == Group::kWs)
    description += " A WebSocket. Its path lies outside the base path.";
  const json::array media_types{"application/json"};
  json::object operation{{"description", description},
                         {"consumes", media_types},
                         {"produces", media_types},
                         {"tags", json::array{route.about.tag}},
                         {"summary", route.about.summary}};
  if (auto parameters = Parameters(route, definitions); !parameters.empty()) {
    operation["parameters"] = std::move(parameters);
  }
  // Each route gets this same answer, a 200 with a string schema, so the document does not tell
  // the shape of what a handler returns.
  ObjectAt(operation, {"responses", "200"}) = {{"description", "ok"},
                                               {"schema", SchemaOf<std::string>(definitions)}};
  return operation;
}

}  // namespace

std::string ReadDoc(const RouteTable& table) {
  json::object paths;
  json::object definitions;
  for (const Route& route : table.routes()) {
    if (route.group == Group::kRoot) continue;
    // Swagger wants the method in lower case as a key under the path. A GET and a PUT of the same
    // path thus become "get" and "put" in one entry.
    ObjectAt(paths, {DocumentedPath(route), ToLower(route.method)}) = Operation(route, definitions);
  }
  const json::object info{{"description", "Veltrane Backend."},
                          {"title", "Veltrane Backend"},
                          {"contact", json::object()},
                          {"version", "1.0.0"}};
  // `definitions` may be moved only here, after the loop, because each Operation call can still
  // add to it.
  return WriteJson(json::object{{"schemes", json::array()},
                                {"swagger", "2.0"},
                                {"info", info},
                                {"host", ""},
                                {"basePath", "/api/"},
                                {"paths", std::move(paths)},
                                {"definitions", std::move(definitions)}});
}

}  // namespace veltrane::api
