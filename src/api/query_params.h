// The query of every route that acts on a cluster. A route with keys of its own embeds it.
#pragma once

#include <string>

#include "base/record.h"

namespace veltrane::api {

struct QueryParams {
  std::string context;
  std::string ns;  // empty: all namespaces, or none
  bool table = false;
  bool preview = false;

  static constexpr auto kRecord = Record("QueryParams",
      Field(&QueryParams::context, "Context", "context").Required()
          .Describe("The kubeconfig context to be used"),
      Field(&QueryParams::ns, "Namespace", "namespace").Describe("The namespace"),
      Field(&QueryParams::table, "Table", "table").Describe("Show data in table"),
      Field(&QueryParams::preview, "Preview", "preview")
          .Describe("Preview resource to be created"));
};

}  // namespace veltrane::api
