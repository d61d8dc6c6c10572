/*
 * Keeps one list under a mutex, and both public methods drop what has expired before they do
 * anything else.
 */
#include "services/cluster/resource_cache.h"

namespace veltrane::cluster {

ResourceCache::List ResourceCache::Get(std::string_view context, Clock::time_point now) {
  const std::lock_guard lock(mutex_);
  Expire(now);
  if (!list_ || context_ != context) return nullptr;
  if (expiry_ == Expiry::kAfterHit) deadlines_.push_back(now + lifetime_);
  return list_;
}

ResourceCache::List ResourceCache::Populate(std::string_view context, std::vector<ApiResource> list,
                                            Clock::time_point now) {
  const std::lock_guard lock(mutex_);
  Expire(now);
  if (expiry_ == Expiry::kAfterFill) deadlines_.push_back(now + lifetime_);
  context_ = context;
  return list_ = std::make_shared<const std::vector<ApiResource>>(std::move(list));
}

// With kAfterFill, a lifetime of 10 s and fills at 0 s and 6 s, the deadline at 10 s drops the
// second list too.
void ResourceCache::Expire(Clock::time_point now) {
  for (; !deadlines_.empty() && deadlines_.front() <= now; deadlines_.pop_front()) list_ = nullptr;
}

}  // namespace veltrane::cluster
