// The last list of resources that was read, for the one context it was read from.
#pragma once

#include <chrono>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "services/cluster/api_resource.h"

namespace veltrane::cluster {

// Each fill, or each hit, sets a deadline of its own, and none is ever cancelled: when one passes,
// the cache is emptied whatever it holds by then. Thread-safe.
class ResourceCache {
 public:
  using Clock = std::chrono::steady_clock;
  using List = std::shared_ptr<const std::vector<ApiResource>>;

  enum class Expiry { kAfterFill, kAfterHit };

  ResourceCache(Expiry expiry, Clock::duration lifetime) : expiry_(expiry), lifetime_(lifetime) {}

  // Null unless the cache holds that context.
  List Get(std::string_view context, Clock::time_point now = Clock::now());

  // Replaces what the cache holds, and returns the list as stored.
  List Populate(std::string_view context, std::vector<ApiResource> list,
                Clock::time_point now = Clock::now());

 private:
  void Expire(Clock::time_point now);

  const Expiry expiry_;
  const Clock::duration lifetime_;

  std::mutex mutex_;
  std::deque<Clock::time_point> deadlines_;
  std::string context_;
  List list_;
};

}  // namespace veltrane::cluster
