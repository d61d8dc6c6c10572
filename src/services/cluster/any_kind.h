// The kind-generic operations on one object. A plural of a standard resource (kinds.h) is reached
// from memory, any other through the catalog of what the cluster serves; these take that choice,
// and say which one they took, since the two fail differently: a standard resource's failure is
// the API server's refusal, and a custom resource's one of the catalog or the connection.
#pragma once

#include "services/cluster/changes.h"

namespace veltrane::cluster {

struct AnyKindResult {
  bool standard = false;
  Result<RawJson> object;
};

// A standard resource's object has its "kind" and no "apiVersion"; any other is as the API server
// has it.
AnyKindResult GetAnyResource(const Context& context, const kube::Client& client, Catalog& catalog,
                             std::string_view plural, std::string_view ns, std::string_view name);

// Creates `body`, whose "kind" `model` holds. The body's own namespace wins over `ns`.
AnyKindResult CreateAnyResource(const Context& context, const kube::Client& client,
                                Catalog& catalog, const CreateResourceModel& model,
                                std::string_view ns, std::string body);

// A custom resource is the one that `body` itself names, whatever `name` says.
AnyKindResult UpdateAnyResource(const Context& context, const kube::Client& client,
                                Catalog& catalog, std::string_view plural, std::string_view ns,
                                std::string_view name, std::string body);

// A custom resource's deletion answers [].
AnyKindResult DeleteAnyResource(const Context& context, const kube::Client& client,
                                Catalog& catalog, std::string_view plural, std::string_view ns,
                                std::string_view name);

}  // namespace veltrane::cluster
