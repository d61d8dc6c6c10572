#include "base/condition.h"

#include <atomic>
#include <chrono>
#include <thread>

#include "results.h"

namespace veltrane {
namespace {

using std::chrono::milliseconds;

// A wait that need not wait does not look at its context; one that must, ends with it.
TEST(Condition, AWaitThatMustWaitEndsWithItsContext) {
  std::mutex mutex;
  Condition changed;
  const auto ended = Must(Cancellation::Create());
  ended.Cancel();
  std::unique_lock lock(mutex);
  EXPECT_TRUE(changed.Wait(lock, ended.context(), [] { return true; }));
  EXPECT_EQ(ErrorOf(changed.Wait(lock, ended.context(), [] { return false; })), "context canceled");
}

// Every waiter sees a change told to all, and none is left behind by a notice that changed
// nothing.
TEST(Condition, NotifyAllWakesEveryWaiter) {
  std::mutex mutex;
  Condition changed;
  bool ready = false;
  const auto never = Must(Cancellation::Create());
  std::vector<Status> seen(3);
  {
    std::vector<std::jthread> waiters;
    for (Status& status : seen) {
      waiters.emplace_back([&] {
        std::unique_lock lock(mutex);
        status = changed.Wait(lock, never.context(), [&] { return ready; });
      });
    }
    std::this_thread::sleep_for(milliseconds(20));
    const std::lock_guard lock(mutex);
    changed.NotifyAll();
    ready = true;
    changed.NotifyAll();
  }
  for (const Status& status : seen) EXPECT_TRUE(status);
}

// A waiter that is woken alone but whose context ends first hands its notice on, so the change is
// taken all the same. The first waiter is meant to be the one woken; when the threads come in
// another order the change is taken directly, and the outcome is the same.
TEST(Condition, AWaiterWokenAloneThatLeavesHandsTheNoticeOn) {
  std::mutex mutex;
  Condition room;
  int tokens = 0;
  const auto leaving = Must(Cancellation::Create());
  const auto giving_up = Must(Cancellation::Create());
  Status left;
  Status took;
  std::atomic<bool> done = false;
  {
    std::jthread first([&] {
      std::unique_lock lock(mutex);
      left = room.Wait(lock, leaving.context(), [] { return false; });
    });
    std::this_thread::sleep_for(milliseconds(20));
    std::jthread second([&] {
      std::unique_lock lock(mutex);
      took = room.Wait(lock, giving_up.context(), [&] { return tokens > 0; });
      if (took) --tokens;
      done = true;
    });
    std::this_thread::sleep_for(milliseconds(20));
    {
      const std::lock_guard lock(mutex);
      tokens = 1;
      leaving.Cancel();
      room.NotifyOne();
    }
    // A notice that was lost would leave the second waiting for good.
    for (int tries = 0; !done && tries < 500; ++tries)
      std::this_thread::sleep_for(milliseconds(10));
    giving_up.Cancel();
  }
  EXPECT_EQ(ErrorOf(left), "context canceled");
  EXPECT_TRUE(took);
  EXPECT_EQ(tokens, 0);
}

}  // namespace
}  // namespace veltrane
