// Creates, replaces and deletes objects of any kind. Bodies reach the cluster as they came.
#pragma once

#include "base/record.h"
#include "kube/client.h"
#include "services/cluster/catalog.h"
#include "services/cluster/metadata.h"

namespace veltrane::cluster {

// What tells where the object of a body is created.
struct CreateResourceModel {
  // Empty for a body that does not decode.
  static CreateResourceModel Of(std::string_view body);

  std::string api_version;
  Metadata metadata;
  std::string kind;

  static constexpr auto kRecord = Record("CreateResourceModel",
      Field(&CreateResourceModel::api_version, "APIVersion", "apiVersion"),
      Field(&CreateResourceModel::metadata, "Metadata", "metadata"),
      Field(&CreateResourceModel::kind, "Kind", "kind"));
};

// For the standard resources (kinds.h). Each returns the API server's answer without "kind" and
// "apiVersion", or its refusal unchanged.

// The body's own namespace wins over `ns`.
Result<RawJson> CreateResource(const Context& context, const kube::Client& client,
                               const CreateResourceModel& model, std::string_view ns,
                               std::string body);

Result<RawJson> UpdateResource(const Context& context, const kube::Client& client,
                               std::string_view plural, std::string_view ns, std::string_view name,
                               std::string body);

// A workload or a volume claim stays until its dependents are gone.
Result<RawJson> DeleteResource(const Context& context, const kube::Client& client,
                               std::string_view plural, std::string_view ns, std::string_view name);

// For any other plural, which is looked up in the catalog.

// Replaces the object that `body` itself names.
Result<RawJson> UpdateCrdResource(const Context& context, const kube::Client& client,
                                  Catalog& catalog, std::string_view plural, std::string_view ns,
                                  std::string body);

Status DeleteCrdResource(const Context& context, const kube::Client& client, Catalog& catalog,
                         std::string_view plural, std::string_view ns, std::string_view name);

}  // namespace veltrane::cluster
