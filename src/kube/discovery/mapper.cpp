/*
 * Looks a plural up in memory, then once on disk, and asks the server last; a discovery replaces
 * what memory holds and is stored on disk. Discoveries of one Mapper take turns, but lookups in
 * memory do not wait for them. Mappers hands callers of the same context and server the same
 * Mapper, so they share what was learned.
 */
#include "kube/discovery/mapper.h"

#include <algorithm>

namespace veltrane::kube {

Result<std::optional<ServedResource>> Mapper::Find(const Context& context, const Client& client,
                                                   std::string_view plural) {
  if (auto known = Recall(plural)) return known;

  const auto turn = TRY(discovering_.Enter(context));
  if (!std::exchange(disk_read_, true)) {
    if (const auto stored = disk_.Load(client.config())) Remember(*stored);
  }
  // The caller that had the turn before may have discovered the plural, or the disk has just
  // supplied it.
  if (auto known = Recall(plural)) return known;

  const auto fetch = [&](Request request) {
    return disk_.Fetch(context, client, std::move(request));
  };
  const auto resources = TRY(Discover(context, fetch, Groups::kAll));
  Remember(resources);
  disk_.Store(client.config(), resources);
  return Recall(plural);
}

std::optional<ServedResource> Mapper::Recall(std::string_view plural) {
  const std::lock_guard lock(mutex_);
  const auto found = resources_.find(plural);
  if (found == resources_.end()) return std::nullopt;
  return found->second;
}

void Mapper::Remember(const std::vector<ServedResource>& resources) {
  const std::lock_guard lock(mutex_);
  resources_.clear();
  // The first entry of a name stays, so of two groups that serve the same plural the earlier in
  // `resources` wins.
  for (const auto& resource : resources) resources_.emplace(resource.name, resource);
}

std::shared_ptr<Mapper> Mappers::For(const Config& config) {
  const std::lock_guard lock(mutex_);
  if (const auto found = std::ranges::find(entries_, config.context, &Entry::context);
      found != entries_.end()) {
    entries_.splice(entries_.begin(), entries_, found);
    if (found->server == config.endpoint.server) return found->mapper;
    // The splice has put this entry at the front, so what goes is the mapper of the old server.
    entries_.pop_front();
  }
  entries_.push_front({config.context, config.endpoint.server, std::make_shared<Mapper>(disk_)});
  if (entries_.size() > DiskCache::kMostContexts) entries_.pop_back();
  return entries_.front().mapper;
}

}  // namespace veltrane::kube
