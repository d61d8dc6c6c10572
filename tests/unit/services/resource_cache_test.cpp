#include "services/cluster/resource_cache.h"

#include <gtest/gtest.h>

namespace veltrane::cluster {
namespace {

using std::chrono::seconds;

ResourceCache::Clock::time_point At(int second) {
  return ResourceCache::Clock::time_point(seconds(second));
}

TEST(ResourceCache, AnEarlierFillsDeadlineEmptiesALaterFill) {
  ResourceCache cache(ResourceCache::Expiry::kAfterFill, seconds(600));
  cache.Populate("a", {}, At(0));
  cache.Populate("b", {}, At(500));
  EXPECT_FALSE(cache.Get("a", At(501)));
  EXPECT_TRUE(cache.Get("b", At(599)));
  EXPECT_FALSE(cache.Get("b", At(600)));
}

TEST(ResourceCache, ExpiresAfterTheFirstHit) {
  ResourceCache cache(ResourceCache::Expiry::kAfterHit, seconds(60));
  cache.Populate("a", {}, At(0));
  EXPECT_TRUE(cache.Get("a", At(3600)));
  EXPECT_TRUE(cache.Get("a", At(3659)));
  EXPECT_FALSE(cache.Get("a", At(3660)));
}

}  // namespace
}  // namespace veltrane::cluster
