// Which resources a cluster serves beyond the standard ones.
#pragma once

#include <optional>

#include "kube/client.h"
#include "services/cluster/resource_cache.h"

namespace veltrane::cluster {

// Its caches go by the name of the client's context alone, so what one caller has discovered
// serves the next. A failure is never cached. Thread-safe.
class Catalog {
 public:
  // The resources of the named API groups, each plural once. Always asks the cluster.
  Result<ResourceCache::List> GetAPIResources(const Context& context, const kube::Client& client);

  // An entry for each custom resource definition. Always asks the cluster.
  Result<ResourceCache::List> GetCustomResourceDefinitions(const Context& context,
                                                           const kube::Client& client);

  // The resource of that plural, from the cache or else from the cluster; nothing if no named group
  // serves it.
  Result<std::optional<ApiResource>> GetGvr(const Context& context, const kube::Client& client,
                                            std::string_view plural);

  // Like GetGvr, but a plural that is not served fails with "resource not found".
  Result<ApiResource> GetApiResource(const Context& context, const kube::Client& client,
                                     std::string_view plural);

  // The plural of the first definition of that Kind; empty if there is none, or if the definitions
  // cannot be read.
  std::string GetResourceFromKind(const Context& context, const kube::Client& client,
                                  std::string_view kind);

 private:
  ResourceCache api_resources_{ResourceCache::Expiry::kAfterFill, std::chrono::seconds(600)};
  ResourceCache definitions_{ResourceCache::Expiry::kAfterHit, std::chrono::seconds(60)};
};

}  // namespace veltrane::cluster
