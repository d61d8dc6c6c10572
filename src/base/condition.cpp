#include "base/condition.h"

#include <sys/eventfd.h>

#include <cerrno>
#include <utility>

namespace veltrane {

Status Condition::WaitOnce(std::unique_lock<std::mutex>& lock, const Context& context) {
  if (!event_) {
    Descriptor event(eventfd(0, EFD_CLOEXEC));
    if (!event) return FailSystem("eventfd", errno);
    event_ = std::make_shared<const Descriptor>(std::move(event));
  }
  // Held by this waiter, since Notify drops it.
  const auto event = event_;
  lock.unlock();
  const Status woken = context.Wait(event->get(), POLLIN);
  lock.lock();
  return woken;
}

void Condition::Notify() {
  if (const auto event = std::exchange(event_, nullptr)) eventfd_write(event->get(), 1);
}

}  // namespace veltrane
