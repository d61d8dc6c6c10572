// The Table of meta.k8s.io, for tables that are built or merged here rather than relayed.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/json.h"
#include "base/record.h"

namespace veltrane::kube {

struct TableColumn {
  std::string name;
  std::string description;
  int32_t priority = 0;
  std::string type = "string";
  std::string format;

  static constexpr auto kRecord = Record("TableColumn",
      Field(&TableColumn::name, "Name", "name"),
      Field(&TableColumn::type, "Type", "type"),
      Field(&TableColumn::format, "Format", "format"),
      Field(&TableColumn::description, "Description", "description"),
      Field(&TableColumn::priority, "Priority", "priority"));
};

struct TableRow {
  json::array cells;
  json::value object;
  json::array conditions;

  static constexpr auto kRecord = Record("TableRow",
      Field(&TableRow::cells, "Cells", "cells"),
      Field(&TableRow::conditions, "Conditions", "conditions").OmitEmpty(),
      Field(&TableRow::object, "Object", "object"));
};

// Written without "kind" and "apiVersion". Absent columns or rows are written as null.
struct Table {
  // A table of these columns whose rows are an empty list.
  static Table WithColumns(std::vector<TableColumn> columns);

  void AddRow(json::array cells, json::value object = nullptr);

  json::object metadata;
  std::optional<std::vector<TableColumn>> columns;
  std::optional<std::vector<TableRow>> rows;

  static constexpr auto kRecord =
      Record("Table",
      Field(&Table::metadata, "Metadata", "metadata"),
      Field(&Table::columns, "ColumnDefinitions", "columnDefinitions"),
      Field(&Table::rows, "Rows", "rows"));
};

// A row's object that carries nothing but a name and, if it is not empty, a namespace.
json::value PartialObjectMetadata(std::string_view name, std::string_view ns = "");

// The tables that stand in where a server renders none: the columns "Name" and "Age", and a row
// for each object.
Table TransformListToGenericTable(JsonView list);
Table TransformItemToGenericTable(json::object item);

}  // namespace veltrane::kube
