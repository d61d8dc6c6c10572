#include "base/turnstile.h"

#include <sys/eventfd.h>

#include <cerrno>

namespace veltrane {

Result<Turnstile::Turn> Turnstile::Enter(const Context& context) {
  std::unique_lock lock(mutex_);
  while (taken_) {
    if (!freed_) {
      Descriptor event(eventfd(0, EFD_CLOEXEC));
      if (!event) return FailSystem("eventfd", errno);
      freed_ = std::make_shared<Descriptor>(std::move(event));
    }
    const auto freed = freed_;
    lock.unlock();
    TRY(context.Wait(freed->get(), POLLIN));
    lock.lock();
  }
  taken_ = true;
  return Turn(this);
}

void Turnstile::Leave::operator()(Turnstile* turnstile) const {
  const std::lock_guard lock(turnstile->mutex_);
  turnstile->taken_ = false;
  if (const auto freed = std::exchange(turnstile->freed_, nullptr)) eventfd_write(freed->get(), 1);
}

}  // namespace veltrane
