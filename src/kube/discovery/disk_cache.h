// What discovery keeps on disk, so that a restart need not ask everything again.
#pragma once

#include <optional>

#include "kube/discovery/discovery.h"

namespace veltrane::kube {

// Below its folder, "discovery/<context>" holds what a context's server serves, and "http" the
// answers that the server allows to be revalidated. Both are bounded, and a cache that cannot be
// read or written is merely empty. Thread-safe.
class DiskCache {
 public:
  // No more contexts than this are remembered; the longest untouched ones go.
  static constexpr size_t kMostContexts = 128;

  explicit DiskCache(std::string folder) : folder_(std::move(folder)) {}

  // Nothing unless it was stored for the same context and server within the last 24 hours.
  std::optional<std::vector<ServedResource>> Load(const Config& config) const;
  void Store(const Config& config, const std::vector<ServedResource>& resources) const;

  // Like Client::Fetch, but a document that has not changed is not sent again.
  Result<json::object> Fetch(const Context& context, const Client& client, Request request) const;

 private:
  std::string FileOf(const Config& config) const;

  std::string folder_;
};

// A different folder name for each context name, none of which leads out of its parent.
std::string ContextFolderName(std::string_view context);

}  // namespace veltrane::kube
