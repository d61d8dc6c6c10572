// A SPDY/3.1 connection to an API server, as exec and port forwarding use it, and its streams.
//
// The peer keeps no flow control: it sends no WINDOW_UPDATE and ignores ours, so none is kept
// here either and back-pressure is TCP's alone. Outgoing bytes wait in a bounded queue, and a
// stream that holds too much unread data stops all reading from the peer until it is read. A
// writer that the queue holds back waits with a Context of its own, so a peer that stops reading
// holds no writer for longer than it is wanted.
#pragma once

#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "base/condition.h"
#include "kube/client.h"
#include "kube/spdy/frame.h"
#include "kube/spdy/header_block.h"

namespace veltrane::kube::spdy {

class Stream;

// Owns the upgraded connection and the one thread that does all its reads and writes. Threads
// may share it. Destroying it closes it and waits for that thread.
class Connection : public std::enable_shared_from_this<Connection> {
 public:
  // Upgrades `request`, offering `protocols`, and starts the connection's thread.
  static Result<std::shared_ptr<Connection>> Open(const Context& context, const Client& client,
                                                  const Request& request,
                                                  std::span<const std::string_view> protocols);
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // The protocol that the server chose.
  const std::string& protocol() const { return protocol_; }

  // Opens a stream with these headers. Its data waits for the peer's reply, since the peer may
  // drop what comes before. Fails once the connection ends or the peer is going away.
  Result<std::shared_ptr<Stream>> OpenStream(const HeaderPairs& headers);

  // Says GOAWAY and ends the connection. Every stream ends as if reset, and every write returns.
  // A connection that the peer has stopped reading is reset rather than closed, since the end of
  // what it was sent would never reach it. Any thread, any time.
  void Close();

  // Ends when the connection has ended, by either side or by a fault.
  const Context& ended() const { return ended_.context(); }
  // Why it ended, once it has; nothing if it was closed here.
  std::optional<Error> failure() const;

 private:
  friend class Stream;
  struct StreamState;

  Connection(std::string protocol, Cancellation ended, Descriptor wake);

  // The connection's thread: everything below, up to Wake, runs on it alone.
  void Run(http::RawConnection connection, const std::string& early);
  Status Exchange(http::RawConnection& connection);
  // Offers the socket the rest of the batch; true once all of it has gone.
  Result<bool> Flush(http::RawConnection& connection);
  // False at the end of the connection.
  Result<bool> Receive(http::RawConnection& connection);
  Status HandleFrames();
  Status Handle(Frame frame);
  void Finish(std::optional<Error> failure);

  void Wake() const;
  // All under mutex_.
  void Forget(StreamState& stream);
  void Drained(StreamState& stream);
  // Whether `stream` may still send, and if not, why.
  Status Writable(const StreamState& stream) const;
  void Push(std::string bytes);
  void WakeWriters();

  // Queues bytes for the connection's thread, after waiting while the queue is full, for as long
  // as `context` lasts and `stream` may still send.
  Status Queue(std::string bytes, const Context& context, const StreamState& stream);
  // Queues bytes that must not wait, such as a FIN or a reset.
  Status QueueNow(std::string bytes);

  const std::string protocol_;
  Cancellation ended_;
  Descriptor wake_;  // an eventfd that rouses the connection's thread

  mutable std::mutex mutex_;
  // Writers that wait for a reply, woken all at once when one comes; and those that wait for room
  // in the queue, woken one after another as long as room is left. All are woken when a stream
  // is reset or the connection is closing or has ended.
  Condition replies_;
  Condition room_;
  std::deque<std::string> queued_;  // frames for the connection's thread to send
  size_t queued_bytes_ = 0;
  std::map<uint32_t, std::shared_ptr<StreamState>> streams_;
  uint32_t next_stream_id_ = 1;
  uint32_t next_ping_id_ = 1;
  size_t full_streams_ = 0;  // streams over their bound, which stop reading
  bool going_away_ = false;  // the peer said GOAWAY
  bool closing_ = false;     // Close was called
  bool finished_ = false;
  std::optional<Error> failure_;
  HeaderCompressor compressor_;      // under mutex_, so that blocks go out in order
  HeaderDecompressor decompressor_;  // the connection's thread's alone
  FrameReader reader_;               // likewise
  std::string out_;                  // likewise: the batch on its way out
  size_t out_sent_ = 0;
  std::string control_;  // likewise: pings, their answers and refusals, for the next batch

  std::jthread thread_;
};

// One stream of a connection. Threads may share one: one writing and one reading at once.
class Stream {
 public:
  ~Stream();

  uint32_t id() const;

  // Sends data, once the peer has replied. Waits while the connection's queue is full, which a
  // peer that does not read keeps full. Fails once this side has closed or the stream or
  // connection has ended, and when `context` ends while it waits, for the reply or for room; a
  // part of `data` may have been queued by then.
  Status Write(const Context& context, std::string_view data);
  // Sends FIN, once the peer has replied: this side will send no more. The other side may go on.
  // Fails as Write does.
  Status CloseWrite(const Context& context);

  // The next data that arrived, in order; empty at the end: FIN or a reset from the peer, a reset
  // here, or the end of the connection. A reset from the peer ends the stream as an ordinary end:
  // what came before it is read first.
  std::string Read();

  // Resets the stream, so that what still arrives for it is dropped, and ends reading.
  void Reset();

 private:
  friend class Connection;
  Stream(std::shared_ptr<Connection> connection, std::shared_ptr<Connection::StreamState> state)
      : connection_(std::move(connection)), state_(std::move(state)) {}

  Status WaitForReply(std::unique_lock<std::mutex>& lock, const Context& context);

  std::shared_ptr<Connection> connection_;
  std::shared_ptr<Connection::StreamState> state_;
};

}  // namespace veltrane::kube::spdy
