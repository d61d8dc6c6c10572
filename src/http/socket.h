// Blocking TCP sockets.
#pragma once

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "base/context.h"
#include "base/descriptor.h"

namespace veltrane::http {

// A connection. One thread may receive while another sends.
class Socket {
 public:
  explicit Socket(Descriptor descriptor) : descriptor_(std::move(descriptor)) {}

  int fd() const { return descriptor_.get(); }

  // Waits for bytes and returns how many came; 0 when the peer has finished sending.
  Result<size_t> Receive(std::span<char> buffer) const;

  // Sends all of `pieces`, one behind the other, without copying them together.
  Status Send(std::span<const std::string_view> pieces) const;
  Status Send(std::initializer_list<std::string_view> pieces) const {
    return Send(std::span(pieces.begin(), pieces.size()));
  }

  // Tells the peer that nothing more will come. Receiving goes on.
  void FinishSending() const;

  // Whether the peer's address is a loopback address; not when it cannot be read, since being on
  // loopback is what grants more.
  bool IsPeerLoopback() const;
  // Whether the connection arrived at a loopback address of this machine, whatever address the
  // listener was bound to; also when that address cannot be read, since arriving on loopback is
  // what asks for more checks.
  bool IsLocalLoopback() const;

 private:
  Descriptor descriptor_;
};

class Listener {
 public:
  // `address` is "host:port", with an IPv6 host in brackets. Without a host it means every
  // interface of both families; port 0 lets the system choose. The empty address is ":80".
  static Result<Listener> Open(std::string_view address);

  // Where it listens, in the form that Open takes.
  std::string Address() const;
  int Port() const;

  // Waits for the next connection, and fails only when `context` ends. While the process is out of
  // descriptors, connections are refused rather than left waiting.
  Result<Socket> Accept(const Context& context);

 private:
  explicit Listener(Descriptor descriptor);

  Descriptor descriptor_;
  // Given up for a moment to accept, and so to refuse, a connection when no other is left.
  Descriptor spare_;
};

}  // namespace veltrane::http
