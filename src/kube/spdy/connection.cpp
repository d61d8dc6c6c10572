#include "kube/spdy/connection.h"

#include <poll.h>
#include <sys/eventfd.h>

#include <array>
#include <chrono>
#include <condition_variable>

#include "base/thread.h"

namespace veltrane::kube::spdy {
namespace {

using Clock = std::chrono::steady_clock;

// Bounds on what waits in memory: what the writers have queued, what the connection's thread has
// taken on, and what one stream holds unread before all reading stops.
constexpr size_t kMostQueuedBytes = 512 * 1024;
constexpr size_t kMostOutBytes = 256 * 1024;
constexpr size_t kMostUnreadBytes = 512 * 1024;
// Data frames that writers make, at most.
constexpr size_t kMostDataFrameBytes = 64 * 1024;
// How much is read before the writers get a turn.
constexpr size_t kMostReceivedPerTurn = 1 << 20;
// Keeps load balancers from closing a connection that is quiet, as a terminal often is.
constexpr auto kPingInterval = std::chrono::seconds(5);

constexpr uint32_t kRefusedStream = 3;

}  // namespace

struct Connection::StreamState {
  explicit StreamState(uint32_t stream_id) : id(stream_id) {}

  const uint32_t id;
  std::condition_variable changed;
  bool replied = false;
  bool sent_fin = false;
  bool remote_ended = false;  // FIN or RST from the peer, or the end of the connection
  bool reset_by_peer = false;
  bool reset_here = false;
  bool full = false;  // counted in full_streams_
  std::deque<std::string> unread;
  size_t unread_bytes = 0;
};

Result<std::shared_ptr<Connection>> Connection::Open(const Context& context, const Client& client,
                                                     const Request& request,
                                                     std::span<const std::string_view> protocols) {
  auto upgraded = TRY(client.Upgrade(context, request, "SPDY/3.1", protocols));
  auto ended = TRY(Cancellation::Create());
  Descriptor wake(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  if (!wake) return FailSystem("eventfd", errno);
  std::shared_ptr<Connection> connection(
      new Connection(std::move(upgraded.protocol), std::move(ended), std::move(wake)));
  connection->thread_ = TRY(StartThread(
      [self = connection.get(), raw = std::move(upgraded.connection),
       early = std::move(upgraded.early)]() mutable { self->Run(std::move(raw), early); }));
  return connection;
}

Connection::Connection(std::string protocol, Cancellation ended, Descriptor wake)
    : protocol_(std::move(protocol)), ended_(std::move(ended)), wake_(std::move(wake)) {}

Connection::~Connection() {
  Close();
  if (thread_.joinable()) thread_.join();
}

Result<std::shared_ptr<Stream>> Connection::OpenStream(const HeaderPairs& headers) {
  std::unique_lock lock(mutex_);
  if (finished_ || closing_) return Fail("the SPDY connection has ended");
  if (going_away_) return Fail("the server is closing the SPDY connection");
  const auto block = TRY(compressor_.Compress(headers));
  const uint32_t id = next_stream_id_;
  next_stream_id_ += 2;
  auto state = std::make_shared<StreamState>(id);
  streams_.emplace(id, state);
  // Queued under the same hold as the compression, so that blocks and ids go out in order.
  Push(SynStreamFrame(id, block, false));
  lock.unlock();
  Wake();
  return std::shared_ptr<Stream>(new Stream(shared_from_this(), std::move(state)));
}

void Connection::Close() {
  {
    std::lock_guard lock(mutex_);
    closing_ = true;
    WakeWriters();
  }
  Wake();
}

std::optional<Error> Connection::failure() const {
  std::lock_guard lock(mutex_);
  return failure_;
}

void Connection::Wake() const { eventfd_write(wake_.get(), 1); }

Status Connection::Writable(const StreamState& stream) const {
  if (finished_ || closing_) return Fail("the SPDY connection has ended");
  if (stream.reset_here || stream.reset_by_peer) return Fail("the SPDY stream was reset");
  if (stream.sent_fin) return Fail("the SPDY stream is closed for writing");
  return {};
}

void Connection::Push(std::string bytes) {
  queued_bytes_ += bytes.size();
  queued_.push_back(std::move(bytes));
}

void Connection::WakeWriters() {
  replies_.NotifyAll();
  room_.NotifyAll();
}

Status Connection::Queue(std::string bytes, const Context& context, const StreamState& stream) {
  std::unique_lock lock(mutex_);
  Status queued = room_.Wait(lock, context,
                             [&] { return queued_bytes_ < kMostQueuedBytes || !Writable(stream); });
  if (queued) queued = Writable(stream);
  if (queued) Push(std::move(bytes));
  // What room is left goes to the next writer, whether or not this one took any.
  if (queued_bytes_ < kMostQueuedBytes) room_.NotifyOne();
  TRY(queued);
  lock.unlock();
  Wake();
  return {};
}

Status Connection::QueueNow(std::string bytes) {
  std::unique_lock lock(mutex_);
  if (finished_ || closing_) return Fail("the SPDY connection has ended");
  Push(std::move(bytes));
  lock.unlock();
  Wake();
  return {};
}

void Connection::Forget(StreamState& stream) {
  if (stream.full) {
    stream.full = false;
    --full_streams_;
  }
  streams_.erase(stream.id);
}

void Connection::Drained(StreamState& stream) {
  if (stream.full && stream.unread_bytes <= kMostUnreadBytes / 2) {
    stream.full = false;
    if (--full_streams_ == 0) Wake();
  }
}

void Connection::Run(http::RawConnection connection, const std::string& early) {
  reader_.Feed(early);
  auto status = HandleFrames();
  if (status) status = Exchange(connection);
  Finish(status ? std::nullopt : std::optional(status.error()));
}

Status Connection::Exchange(http::RawConnection& connection) {
  auto next_ping = Clock::now() + kPingInterval;
  for (;;) {
    bool reading = false;
    bool closing = false;
    {
      std::lock_guard lock(mutex_);
      // A batch that the socket has begun to take is offered again unchanged until all of it has
      // gone, since TLS may hold part of it already; only then is the next one gathered.
      if (out_sent_ == out_.size()) {
        out_.assign(control_);
        control_.clear();
        out_sent_ = 0;
        if (!queued_.empty()) room_.NotifyOne();
        while (!queued_.empty() && out_.size() < kMostOutBytes) {
          queued_bytes_ -= queued_.front().size();
          out_ += queued_.front();
          queued_.pop_front();
        }
      }
      reading = full_streams_ == 0;
      closing = closing_;
    }
    if (closing) {
      // A last word, if the socket takes it now; nobody waits for it.
      bool said = TRY(Flush(connection));
      if (said) {
        out_ = GoAwayFrame(0);
        out_sent_ = 0;
        said = TRY(Flush(connection));
      }
      // A peer that reads no more would never see a FIN behind what it has not taken, and one
      // that does would find a frame cut short.
      if (!said || connection.Backlogged()) connection.ResetOnClose();
      return {};
    }

    TRY(Flush(connection));
    // Reading comes after writing so that what it answers goes out at the next turn.
    if (reading && !TRY(Receive(connection))) return {};
    {
      std::lock_guard lock(mutex_);
      if (out_sent_ == out_.size() && (!queued_.empty() || !control_.empty())) continue;
      reading = full_streams_ == 0;
    }

    const short events =
        static_cast<short>((reading ? POLLIN : 0) | (out_sent_ < out_.size() ? POLLOUT : 0));
    // While nothing is to be read or sent the socket is left alone, or its hang-up would spin
    // this loop before what it still holds has been read.
    std::array<pollfd, 2> waits{{{.fd = events != 0 ? connection.socket() : -1, .events = events},
                                 {.fd = wake_.get(), .events = POLLIN}}};
    const auto now = Clock::now();
    const auto timeout =
        std::chrono::duration_cast<std::chrono::milliseconds>(next_ping - now).count();
    if (poll(waits.data(), waits.size(), static_cast<int>(std::max<int64_t>(timeout, 0))) < 0 &&
        errno != EINTR) {
      return FailSystem("poll", errno);
    }
    if (waits[1].revents != 0) {
      eventfd_t ignored = 0;
      eventfd_read(wake_.get(), &ignored);
    }
    if (Clock::now() >= next_ping) {
      control_ += PingFrame(next_ping_id_);
      next_ping_id_ += 2;
      next_ping = Clock::now() + kPingInterval;
    }
  }
}

Result<bool> Connection::Flush(http::RawConnection& connection) {
  while (out_sent_ < out_.size()) {
    const size_t sent = TRY(connection.Send(std::string_view(out_).substr(out_sent_)));
    if (sent == 0) return false;
    out_sent_ += sent;
  }
  return true;
}

Result<bool> Connection::Receive(http::RawConnection& connection) {
  std::array<char, 64 * 1024> chunk{};
  for (size_t taken = 0; taken < kMostReceivedPerTurn;) {
    // TLS may hold bytes that the socket shows no sign of, so this goes on until none are left.
    const auto received = TRY(connection.Receive(chunk));
    if (!received) return true;
    if (*received == 0) {
      std::lock_guard lock(mutex_);
      if (going_away_) return false;
      return Fail("the server closed the SPDY connection");
    }
    taken += *received;
    reader_.Feed(std::string_view(chunk.data(), *received));
    TRY(HandleFrames());
    std::lock_guard lock(mutex_);
    if (full_streams_ > 0) return true;
  }
  return true;
}

Status Connection::HandleFrames() {
  while (auto frame = TRY(reader_.Next())) TRY(Handle(std::move(*frame)));
  return {};
}

Status Connection::Handle(Frame frame) {
  const auto with_stream = [&](uint32_t id, auto&& change) {
    std::lock_guard lock(mutex_);
    const auto found = streams_.find(id);
    // What comes for a stream that was reset here, or never was, is dropped.
    if (found == streams_.end()) return;
    const std::shared_ptr<StreamState> stream = found->second;
    change(*stream);
    if (stream->remote_ended && (stream->sent_fin || stream->reset_by_peer) &&
        stream->unread.empty()) {
      Forget(*stream);
    }
    stream->changed.notify_all();
  };

  switch (frame.type) {
    case FrameType::kData:
      with_stream(frame.stream_id, [&](StreamState& stream) {
        if (stream.remote_ended) return;
        if (!frame.payload.empty()) {
          stream.unread_bytes += frame.payload.size();
          stream.unread.push_back(std::move(frame.payload));
          if (!stream.full && stream.unread_bytes > kMostUnreadBytes) {
            stream.full = true;
            ++full_streams_;
          }
        }
        stream.remote_ended = frame.fin();
      });
      return {};
    case FrameType::kSynStream: {
      // The server opens no streams of its own here; its block must be inflated all the same.
      const auto syn = TRY(ReadSynStream(frame.payload));
      TRY(decompressor_.Decompress(syn.header_block));
      control_ += RstStreamFrame(syn.stream_id, kRefusedStream);
      return {};
    }
    case FrameType::kSynReply:
    case FrameType::kHeaders: {
      const auto headers = TRY(ReadStreamHeaders(frame.payload));
      TRY(decompressor_.Decompress(headers.header_block));
      with_stream(headers.stream_id, [&](StreamState& stream) {
        if (frame.type == FrameType::kSynReply) stream.replied = true;
        if (frame.fin()) stream.remote_ended = true;
        replies_.NotifyAll();
      });
      return {};
    }
    case FrameType::kRstStream: {
      const auto reset = TRY(ReadStreamCode(frame.payload));
      with_stream(reset.stream_id, [&](StreamState& stream) {
        stream.remote_ended = true;
        stream.reset_by_peer = true;
        WakeWriters();
      });
      return {};
    }
    case FrameType::kPing: {
      // The server's pings have even ids; ours come back with odd ones.
      const uint32_t id = TRY(ReadWord(frame.payload));
      if (id % 2 == 0) control_ += PingFrame(id);
      return {};
    }
    case FrameType::kGoAway: {
      TRY(ReadWord(frame.payload));
      std::lock_guard lock(mutex_);
      going_away_ = true;
      return {};
    }
    default:
      // SETTINGS, WINDOW_UPDATE and types that are not known: there is no flow control to keep.
      return {};
  }
}

void Connection::Finish(std::optional<Error> failure) {
  {
    std::lock_guard lock(mutex_);
    finished_ = true;
    if (!closing_) failure_ = std::move(failure);
    for (auto& [id, stream] : streams_) {
      stream->remote_ended = true;
      stream->changed.notify_all();
    }
    streams_.clear();
    full_streams_ = 0;
    queued_.clear();
    queued_bytes_ = 0;
    WakeWriters();
  }
  ended_.Cancel();
}

Stream::~Stream() { Reset(); }

uint32_t Stream::id() const { return state_->id; }

Status Stream::WaitForReply(std::unique_lock<std::mutex>& lock, const Context& context) {
  const Connection::StreamState& state = *state_;
  TRY(connection_->replies_.Wait(lock, context, [&] {
    return state.replied || state.remote_ended || !connection_->Writable(state);
  }));
  return connection_->Writable(state);
}

Status Stream::Write(const Context& context, std::string_view data) {
  {
    std::unique_lock lock(connection_->mutex_);
    TRY(WaitForReply(lock, context));
  }
  while (!data.empty()) {
    const std::string_view piece = data.substr(0, kMostDataFrameBytes);
    TRY(connection_->Queue(DataFrame(state_->id, piece, false), context, *state_));
    data.remove_prefix(piece.size());
  }
  return {};
}

Status Stream::CloseWrite(const Context& context) {
  {
    std::unique_lock lock(connection_->mutex_);
    TRY(WaitForReply(lock, context));
    state_->sent_fin = true;
    if (state_->remote_ended && state_->unread.empty()) connection_->Forget(*state_);
  }
  return connection_->QueueNow(DataFrame(state_->id, {}, true));
}

std::string Stream::Read() {
  std::unique_lock lock(connection_->mutex_);
  Connection::StreamState& state = *state_;
  state.changed.wait(lock, [&] {
    return !state.unread.empty() || state.remote_ended || state.reset_here ||
           connection_->finished_;
  });
  if (state.unread.empty()) return {};
  std::string data = std::move(state.unread.front());
  state.unread.pop_front();
  state.unread_bytes -= data.size();
  connection_->Drained(state);
  if (state.unread.empty() && state.remote_ended && (state.sent_fin || state.reset_by_peer)) {
    connection_->Forget(state);
  }
  return data;
}

void Stream::Reset() {
  std::unique_lock lock(connection_->mutex_);
  Connection::StreamState& state = *state_;
  const bool known = connection_->streams_.contains(state.id);
  state.unread.clear();
  state.unread_bytes = 0;
  if (known) connection_->Forget(state);
  if (state.reset_here) return;
  state.reset_here = true;
  state.changed.notify_all();
  connection_->WakeWriters();
  // A stream that both sides have ended needs no reset.
  if (!known || connection_->finished_ || connection_->closing_) return;
  lock.unlock();
  (void)connection_->QueueNow(RstStreamFrame(state.id, kCancel));
}

}  // namespace veltrane::kube::spdy
