#include "base/condition.h"

#include <thread>

#include "results.h"

namespace veltrane {
namespace {

// What a waiter sees: a change that it is told of, and the end of its own context, whichever
// comes first; a wait that need not wait does not look at its context at all.
TEST(Condition, AWaitEndsWithTheChangeOrWithItsContext) {
  std::mutex mutex;
  Condition changed;
  bool ready = false;
  const auto ended = Must(Cancellation::Create());
  ended.Cancel();
  {
    std::unique_lock lock(mutex);
    EXPECT_TRUE(changed.Wait(lock, ended.context(), [] { return true; }));
    EXPECT_EQ(ErrorOf(changed.Wait(lock, ended.context(), [&] { return ready; })),
              "context canceled");
  }

  const auto never = Must(Cancellation::Create());
  const auto leaving = Must(Cancellation::Create());
  Status told;
  Status left;
  {
    std::jthread waiter([&] {
      std::unique_lock lock(mutex);
      told = changed.Wait(lock, never.context(), [&] { return ready; });
    });
    std::jthread other([&] {
      std::unique_lock lock(mutex);
      left = changed.Wait(lock, leaving.context(), [] { return false; });
    });
    // A notice without the change leaves both waiting.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    {
      const std::lock_guard lock(mutex);
      changed.Notify();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    {
      const std::lock_guard lock(mutex);
      ready = true;
      changed.Notify();
    }
    waiter.join();
    leaving.Cancel();
  }
  EXPECT_TRUE(told);
  EXPECT_EQ(ErrorOf(left), "context canceled");
}

}  // namespace
}  // namespace veltrane
