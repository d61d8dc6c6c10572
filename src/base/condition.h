// A condition variable whose waits end with their Context.
#pragma once

#include <concepts>
#include <list>
#include <mutex>

#include "base/context.h"

namespace veltrane {

// Threads wait, each with a Context of its own, for a change of what one mutex guards, and
// whoever makes the change notifies under that mutex. It is used under that mutex alone. A wait
// costs no descriptor of its own: each thread keeps one for all its waits.
class Condition {
 public:
  // Returns once `ready()` holds, which is checked before anything is waited for: a wait that
  // need not wait succeeds even when `context` has ended. `lock` holds the mutex and is released
  // while waiting. Fails with "context canceled" when the context ends first, and when the thread
  // has no descriptor to wait on and none can be had.
  template <std::predicate Ready>
  Status Wait(std::unique_lock<std::mutex>& lock, const Context& context, Ready ready) {
    while (!ready()) TRY(WaitOnce(lock, context));
    return {};
  }

  // Wakes every waiter, which then checks again.
  void NotifyAll();
  // Wakes the waiter that has waited longest, for a change that one can take: the others go on
  // waiting. One so woken whose context ends before it has checked passes the notice on; one that
  // finds nothing to take waits again, so whoever took it must notify in turn if more is left.
  void NotifyOne();

 private:
  struct Waiter {
    int event;
    bool notified = false;
    bool alone = false;  // by NotifyOne
  };

  Status WaitOnce(std::unique_lock<std::mutex>& lock, const Context& context);

  std::list<Waiter*> waiters_;  // the longest waiting first
};

}  // namespace veltrane
