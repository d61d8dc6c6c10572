// A lock for slow work, such as a login or a discovery, that many requests need done once.
#pragma once

#include <memory>
#include <mutex>

#include "base/condition.h"

namespace veltrane {

// Lets one thread through at a time. Unlike with a mutex, a waiter leaves when its context ends.
class Turnstile {
  struct Leave {
    void operator()(Turnstile* turnstile) const;
  };

 public:
  // The others wait for as long as this lives.
  using Turn = std::unique_ptr<Turnstile, Leave>;

  Result<Turn> Enter(const Context& context);

 private:
  std::mutex mutex_;
  bool taken_ = false;
  Condition freed_;  // notified when the turn ends, one waiter at a time
};

}  // namespace veltrane
