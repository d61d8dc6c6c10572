// WebSockets (RFC 6455), on the server's side.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "http/exchange.h"

namespace veltrane::http {

// One upgraded connection. Copies are cheap and share everything: the socket, the write lock and
// the rest of a text message that Read has not yet handed over. The socket closes when the last
// copy goes, without a close message of the server's own.
//
// Any number of threads may Send at once, and one thread at a time may read. Pings are answered
// and a close message is returned while reading, between whole messages of the senders, never
// inside one. A sender waits while the peer reads slowly, so nothing queues without limit: at most
// one message of the senders and the answers to one burst of pings are held.
class Conn {
 public:
  enum class Type { kText, kBinary };
  struct Message {
    Type type;
    std::string payload;
  };

  // What a byte-wise read or write moved, beside its failure.
  struct Transfer {
    size_t count;
    Status status;
  };

  // The byte that a read yields for a message that is not text, and with a failure.
  static constexpr char kEndOfInput = '\x04';

  // The largest message taken from the peer. A longer one ends the connection with the close code
  // 1009.
  static constexpr size_t kMostReceived = size_t{16} << 20;

  // Sends `text`, which must be UTF-8, as one text message in one frame. Fails once the
  // connection has ended, or when it ends while the peer is not reading.
  Status Send(std::string_view text) const;

  // Waits for the next whole data message, however many frames it came in. Fails when the peer
  // has sent a close message (after it is answered), has gone, or has broken the protocol.
  Result<Message> Receive() const;

  // As a byte source: the payload of text messages, a long one over several reads; a binary
  // message gives the single byte kEndOfInput; so does a failure, together with the failure. An
  // empty `buffer` receives nothing.
  Transfer Read(std::span<char> buffer) const;

  // As a byte sink: Send, reporting every byte as written, also beside a failure.
  Transfer Write(std::string_view bytes) const { return {bytes.size(), Send(bytes)}; }

  // Ends the connection at once: every wait of every copy returns, and nothing more is sent or
  // read. The peer sees the connection close.
  void Shutdown() const;

  // Ends when the peer hangs up or the connection is shut down.
  const Context& context() const;

  // The insides that the copies share; opaque outside websocket.cpp.
  struct State;

 private:
  friend Result<Conn> UpgradeConnection(Exchange& exchange);

  explicit Conn(std::shared_ptr<State> state) : state_(std::move(state)) {}

  std::shared_ptr<State> state_;
};

// Answers the exchange with the opening handshake and takes its connection. The origin is not
// looked at here; no subprotocol or extension is agreed. A request that is no handshake is answered
// here with its error status (400, or 405 for a method other than GET), the header
// "Sec-Websocket-Version: 13", and the status text as its body; the error says what was wrong.
Result<Conn> UpgradeConnection(Exchange& exchange);

}  // namespace veltrane::http
