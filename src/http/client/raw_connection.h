// A connection of its own to an endpoint, through its proxy and with its TLS, on which the caller
// speaks whatever it likes: for protocols that an HTTP request upgrades to.
#pragma once

#include <memory>
#include <optional>
#include <span>

#include "base/context.h"
#include "http/client/endpoint.h"

namespace veltrane::http {

// Never shared with another request. Belongs to one thread at a time; Send and Receive never
// block, so that thread can wait on socket() for both directions at once.
class RawConnection {
 public:
  // Connects, through the proxy and the TLS handshake. Ends early, within about a second, when
  // `context` ends. A failure names the URL and the cause.
  static Result<RawConnection> Open(const Context& context, const Endpoint& endpoint);

  RawConnection(RawConnection&&) noexcept;
  RawConnection& operator=(RawConnection&&) noexcept;
  ~RawConnection();

  // The descriptor to wait on. Beware that TLS may hold received bytes that it shows no sign of:
  // receive until nothing is left before waiting again.
  int socket() const;

  // The number of bytes taken, 0 when none can be now. After a 0 the next call must offer the
  // very same bytes, at the same address: TLS may have taken some of them already, and refuses,
  // or garbles, a retry that differs.
  Result<size_t> Send(std::span<const char> bytes);

  // The number of bytes received, nothing when none are there now, and 0 at the end.
  Result<std::optional<size_t>> Receive(std::span<char> buffer);

  // Whether the system holds bytes that it could not send yet, as it does when the peer has
  // stopped reading. A FIN would wait behind them.
  bool Backlogged() const;

  // Makes the close a reset, for a connection cut short: the peer learns of it at once, and what
  // it has not taken yet is dropped, not left for the system to keep offering.
  void ResetOnClose();

 private:
  struct Handle;
  explicit RawConnection(std::unique_ptr<Handle> handle);

  std::unique_ptr<Handle> handle_;
};

}  // namespace veltrane::http
