// From a plural to the group, version and scope that a cluster serves it in.
#pragma once

#include <list>
#include <map>
#include <memory>
#include <mutex>

#include "base/turnstile.h"
#include "kube/discovery/disk_cache.h"

namespace veltrane::kube {

// Knows one server's resources. It holds no credentials: discovery goes through the client of the
// caller who needs it. Thread-safe.
class Mapper {
 public:
  explicit Mapper(DiskCache disk) : disk_(std::move(disk)) {}

  // Answers from memory or from disk. A plural that neither knows costs one discovery, and gives
  // nothing if the server does not serve it.
  Result<std::optional<ServedResource>> Find(const Context& context, const Client& client,
                                             std::string_view plural);

 private:
  std::optional<ServedResource> Recall(std::string_view plural);
  void Remember(const std::vector<ServedResource>& resources);

  const DiskCache disk_;
  Turnstile discovering_;
  bool disk_read_ = false;  // guarded by `discovering_`

  std::mutex mutex_;
  std::map<std::string, ServedResource, std::less<>> resources_;
};

// The mappers of the most recently used contexts. Thread-safe.
class Mappers {
 public:
  explicit Mappers(std::string cache_folder) : disk_(std::move(cache_folder)) {}

  // The context's mapper; a fresh one when the context has come to name another server.
  std::shared_ptr<Mapper> For(const Config& config);

 private:
  struct Entry {
    std::string context;
    http::Url server;
    std::shared_ptr<Mapper> mapper;
  };

  const DiskCache disk_;
  std::mutex mutex_;
  std::list<Entry> entries_;  // the most recently used first
};

}  // namespace veltrane::kube
