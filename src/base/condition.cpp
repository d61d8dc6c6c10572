#include "base/condition.h"

#include <sys/eventfd.h>

#include <cerrno>

namespace veltrane {
namespace {

// The thread's descriptor for its waits, which is quiet whenever the thread is not waiting.
Result<int> ThreadEvent() {
  thread_local Descriptor event;
  if (!event) event = Descriptor(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  if (!event) return FailSystem("eventfd", errno);
  return event.get();
}

void Wake(int event) { eventfd_write(event, 1); }

}  // namespace

Status Condition::WaitOnce(std::unique_lock<std::mutex>& lock, const Context& context) {
  Waiter waiter{.event = TRY(ThreadEvent())};
  const auto place = waiters_.insert(waiters_.end(), &waiter);
  lock.unlock();
  const Status woken = context.Wait(waiter.event, POLLIN);
  lock.lock();
  // Notices are written under the mutex, so none can come after this has read the last.
  eventfd_t ignored = 0;
  eventfd_read(waiter.event, &ignored);
  if (!waiter.notified) {
    waiters_.erase(place);
  } else if (!woken && waiter.alone) {
    NotifyOne();
  }
  return woken;
}

void Condition::NotifyAll() {
  for (Waiter* waiter : waiters_) {
    waiter->notified = true;
    Wake(waiter->event);
  }
  waiters_.clear();
}

void Condition::NotifyOne() {
  if (waiters_.empty()) return;
  Waiter* waiter = waiters_.front();
  waiters_.pop_front();
  waiter->notified = true;
  waiter->alone = true;
  Wake(waiter->event);
}

}  // namespace veltrane
