#include "kube/table.h"

#include "base/timestamp.h"

namespace veltrane::kube {
namespace {

// The Kubernetes API's own words for the two fields.
constexpr char kNameDescription[] =
    "Name must be unique within a namespace. Is required when creating resources, although some "
    "resources may allow a client to request the generation of an appropriate name automatically. "
    "Name is primarily intended for creation idempotence and configuration definition. Cannot be "
    "updated. More info: http://kubernetes.io/docs/user-guide/identifiers#names";
constexpr char kAgeDescription[] =
    "CreationTimestamp is a timestamp representing the server time when this object was created. "
    "It is not guaranteed to be set in happens-before order across separate operations. Clients "
    "may not set this value. It is represented in RFC3339 form and is in UTC.\n\n"
    "Populated by the system. Read-only. Null for lists. More info: "
    "https://git.k8s.io/community/contributors/devel/sig-architecture/api-conventions.md#metadata";

Table GenericTable(JsonView metadata) {
  auto table = Table::WithColumns({{"Name", kNameDescription}, {"Age", kAgeDescription}});
  for (const char* key : {"selfLink", "resourceVersion"}) {
    if (!metadata[key].TextView().empty()) table.metadata[key] = metadata[key].TextView();
  }
  return table;
}

void AddGenericRow(Table& table, JsonView object) {
  const JsonView metadata = object["metadata"];
  const auto created = ParseTimestamp(metadata["creationTimestamp"].TextView());
  table.AddRow(
      {metadata["name"].TextView(), created ? json::value(FormatTimestamp(*created)) : nullptr},
      object.Copy());
}

}  // namespace

Table Table::WithColumns(std::vector<TableColumn> columns) {
  return {.columns = std::move(columns), .rows = std::vector<TableRow>()};
}

void Table::AddRow(json::array cells, json::value object) {
  TableRow& row = (rows ? *rows : rows.emplace()).emplace_back();
  row.cells = std::move(cells);
  row.object = std::move(object);
}

json::value PartialObjectMetadata(std::string_view name, std::string_view ns) {
  json::object metadata;
  if (!name.empty()) metadata["name"] = name;
  if (!ns.empty()) metadata["namespace"] = ns;
  metadata["creationTimestamp"] = nullptr;
  return json::object{{"metadata", std::move(metadata)}};
}

Table TransformListToGenericTable(JsonView list) {
  Table table = GenericTable(list["metadata"]);
  for (const JsonView item : list["items"].Items()) AddGenericRow(table, item);
  return table;
}

Table TransformItemToGenericTable(json::object item) {
  item["apiVersion"] = "";
  item["kind"] = "";
  Table table = GenericTable(JsonView(item)["metadata"]);
  AddGenericRow(table, item);
  return table;
}

}  // namespace veltrane::kube
