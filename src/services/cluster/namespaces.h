// Creates and deletes namespaces. A refusal is passed on unchanged.
#pragma once

#include "base/record.h"
#include "kube/client.h"

namespace veltrane::cluster {

struct Namespace {
  std::string name;

  static constexpr auto kRecord =
      Record("Namespace",
      Field(&Namespace::name, "Name", "name").Required());
};

// Creates a namespace that has nothing but its name, and returns it as stored.
Result<RawJson> CreateNamespace(const Context& context, const kube::Client& client,
                                const Namespace& form);

// Returns once the deletion is accepted. The cluster removes what the namespace holds afterwards.
Status DeleteNamespace(const Context& context, const kube::Client& client, std::string_view name);

}  // namespace veltrane::cluster
