/*
 * Enter waits until no turn is taken; the turn's deleter clears the flag under the same lock and
 * wakes one waiter.
 */
#include "base/turnstile.h"

namespace veltrane {

Result<Turnstile::Turn> Turnstile::Enter(const Context& context) {
  std::unique_lock lock(mutex_);
  TRY(freed_.Wait(lock, context, [&] { return !taken_; }));
  taken_ = true;
  return Turn(this);
}

void Turnstile::Leave::operator()(Turnstile* turnstile) const {
  const std::lock_guard lock(turnstile->mutex_);
  turnstile->taken_ = false;
  turnstile->freed_.NotifyOne();
}

}  // namespace veltrane
