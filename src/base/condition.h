// A condition variable whose waits end with their Context.
#pragma once

#include <concepts>
#include <memory>
#include <mutex>

#include "base/context.h"

namespace veltrane {

// Threads wait, each with a Context of its own, for a change of what one mutex guards, and
// whoever makes the change notifies under that mutex. It is used under that mutex alone, and has
// nothing to give back while nobody waits.
class Condition {
 public:
  // Returns once `ready()` holds, which is checked before anything is waited for: a wait that
  // need not wait succeeds even when `context` has ended. `lock` holds the mutex and is released
  // while waiting. Fails with "context canceled" when the context ends first, and when no
  // descriptor can be had to wait on.
  template <std::predicate Ready>
  Status Wait(std::unique_lock<std::mutex>& lock, const Context& context, Ready ready) {
    while (!ready()) TRY(WaitOnce(lock, context));
    return {};
  }

  // Wakes every waiter, which then checks again.
  void Notify();

 private:
  Status WaitOnce(std::unique_lock<std::mutex>& lock, const Context& context);

  // Made by the first waiter; written to by Notify, which leaves the next waiters a new one.
  std::shared_ptr<const Descriptor> event_;
};

}  // namespace veltrane
