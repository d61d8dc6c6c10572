// Cancellation. Whatever waits, waits on a Context too, and gives up the moment it ends.
#pragma once

#include <poll.h>

#include <chrono>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "base/descriptor.h"
#include "base/result.h"

namespace veltrane {

// Says when work is no longer wanted. It is a set of descriptors that become ready, so a wait
// needs no timer. It does not own them: a Context must not outlive the socket or the Cancellation
// that it was made from. Cheap to copy; threads may share one.
class Context {
 public:
  // A context that never ends.
  Context() = default;

  // Ends when the peer of `socket` hangs up.
  static Context UntilHangUp(int socket);

  bool Done() const;

  // Waits until one of `descriptors` is ready or `timeout` has passed, and fills in their
  // `revents`. Fails with "context canceled" when the context ends first.
  Status Poll(std::span<pollfd> descriptors,
              std::optional<std::chrono::milliseconds> timeout = std::nullopt) const;

  // Waits until `fd` is ready for `events`.
  Status Wait(int fd, short events) const;

  Status Sleep(std::chrono::milliseconds duration) const;

  // One descriptor that becomes readable when the context ends, for a library that does its own
  // waiting. It stays open while the returned pointer or one of its copies is held.
  Result<std::shared_ptr<const Descriptor>> EndSignal() const;

  // Makes the end signal now, and hands that one out for this context and every copy made of it
  // from here on: a connection's requests then share one instead of each making its own.
  Status KeepEndSignal();

 private:
  friend class Cancellation;

  std::vector<pollfd> ends_;
  std::shared_ptr<const Descriptor> kept_signal_;
};

// Owns a context that ends on request, or when its parent ends.
class Cancellation {
 public:
  // Fails when the process has run out of descriptors.
  static Result<Cancellation> Create(const Context& parent = {});

  const Context& context() const { return context_; }

  // Ends the context for good. Any thread may call this, any number of times.
  void Cancel() const;

 private:
  Cancellation() = default;

  Descriptor event_;
  Context context_;
};

}  // namespace veltrane
