#include "http/websocket.h"

#include <sys/socket.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>

#include <openssl/sha.h>
#include <wslay/wslay.h>

#include "base/base64.h"
#include "base/text.h"

namespace veltrane::http {
namespace {

// What the opening handshake's key is joined with before it is hashed (RFC 6455, 1.3).
constexpr std::string_view kHandshakeGuid = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";

// Answers to pings that may wait for the peer to read before its next pings are read.
constexpr size_t kMostQueued = 16;

struct Refusal {
  int status;
  std::string_view phrase;
  std::string message;
};

// Whether one of the comma-separated values of the headers `name` is `token`, in any case.
bool HasToken(const HeaderList& headers, std::string_view name, std::string_view token) {
  for (const auto& header : headers) {
    if (!EqualsIgnoreCase(header.name, name)) continue;
    for (const auto& value : Split(header.value, ',')) {
      if (EqualsIgnoreCase(Trim(value), token)) return true;
    }
  }
  return false;
}

std::optional<Refusal> CheckHandshake(const Request& request) {
  const HeaderList& headers = request.headers;
  if (request.method != "GET")
    return Refusal{405, "Method Not Allowed", "websocket: the handshake's method is not GET"};
  if (!HasToken(headers, "Connection", "upgrade")) {
    return Refusal{400, "Bad Request",
                   "websocket: the \"Connection\" header has no \"upgrade\" token"};
  }
  if (!HasToken(headers, "Upgrade", "websocket")) {
    return Refusal{400, "Bad Request",
                   "websocket: the \"Upgrade\" header has no \"websocket\" token"};
  }
  if (Trim(headers.Get("Sec-Websocket-Version")) != "13") {
    return Refusal{400, "Bad Request", "websocket: the \"Sec-Websocket-Version\" header is not 13"};
  }
  const auto key = DecodeBase64(Trim(headers.Get("Sec-Websocket-Key")));
  if (!key || key->size() != 16) {
    return Refusal{400, "Bad Request",
                   "websocket: the \"Sec-Websocket-Key\" header is not 16 bytes in base64"};
  }
  return std::nullopt;
}

std::string AcceptKey(std::string_view key) {
  const std::string joined = std::string(Trim(key)).append(kHandshakeGuid);
  std::array<unsigned char, SHA_DIGEST_LENGTH> digest{};
  SHA1(reinterpret_cast<const unsigned char*>(joined.data()), joined.size(), digest.data());
  return EncodeBase64({reinterpret_cast<const char*>(digest.data()), digest.size()});
}

bool WouldBlock(int error) { return error == EAGAIN || error == EWOULDBLOCK || error == EINTR; }

}  // namespace

// wslay's context is touched only under `mutex`, and every socket call made under it returns at
// once, so no one holds the lock while waiting. Waits happen outside it.
struct Conn::State {
  explicit State(TakenConnection taken)
      : socket(std::move(taken.socket)),
        early(std::move(taken.received)),
        hang_up(Context::UntilHangUp(socket.fd())) {}
  State(const State&) = delete;
  ~State() {
    if (context != nullptr) wslay_event_context_free(context);
  }

  int fd() const { return socket.fd(); }

  // Reads, if `receive`, and writes what can be read and written without waiting. Only the
  // reader reads, so that no input is taken while it is not looking. Holds `mutex`.
  void Pump(bool receive);
  // Records why the connection is over, unless that is known already. Holds `mutex`.
  void End(std::string message);
  // Why it is over, once it is.
  std::unexpected<Error> Ended() const { return std::unexpected(Error{*failure}); }

  Socket socket;
  // Arrived behind the handshake, and so the first bytes of the WebSocket.
  std::string early;
  size_t early_taken = 0;
  const Context hang_up;

  std::mutex mutex;
  wslay_event_context_ptr context = nullptr;
  // Whole messages that have arrived and are not yet received.
  std::deque<Message> inbox;
  std::optional<std::string> failure;
  std::string transport_failure;

  // Held by one sender for the whole of its message.
  std::mutex turn;

  // The rest of the last text message, for Read. It belongs to the one reader.
  std::mutex reading;
  std::string pending;
  size_t pending_taken = 0;
};

namespace {

ssize_t ReceiveBytes(wslay_event_context_ptr context, uint8_t* buffer, size_t size, int /*flags*/,
                     void* user) {
  auto& state = *static_cast<Conn::State*>(user);
  // Holding one message at a time keeps a peer that sends faster than we read from filling memory.
  if (!state.inbox.empty()) {
    wslay_event_set_error(context, WSLAY_ERR_WOULDBLOCK);
    return -1;
  }
  if (state.early_taken < state.early.size()) {
    const size_t count = state.early.copy(reinterpret_cast<char*>(buffer), size, state.early_taken);
    state.early_taken += count;
    return static_cast<ssize_t>(count);
  }
  const ssize_t count = recv(state.fd(), buffer, size, MSG_DONTWAIT);
  if (count > 0) return count;
  if (count < 0 && WouldBlock(errno)) {
    wslay_event_set_error(context, WSLAY_ERR_WOULDBLOCK);
    return -1;
  }
  state.transport_failure =
      count == 0 ? "websocket: the peer closed the connection without a close message"
                 : fmt::format("websocket: read: {}", std::strerror(errno));
  wslay_event_set_error(context, WSLAY_ERR_CALLBACK_FAILURE);
  return -1;
}

ssize_t SendBytes(wslay_event_context_ptr context, const uint8_t* data, size_t size, int flags,
                  void* user) {
  auto& state = *static_cast<Conn::State*>(user);
  const int more = (flags & WSLAY_MSG_MORE) != 0 ? MSG_MORE : 0;
  const ssize_t count = send(state.fd(), data, size, MSG_DONTWAIT | MSG_NOSIGNAL | more);
  if (count >= 0) return count;
  if (WouldBlock(errno)) {
    wslay_event_set_error(context, WSLAY_ERR_WOULDBLOCK);
  } else {
    state.transport_failure = fmt::format("websocket: write: {}", std::strerror(errno));
    wslay_event_set_error(context, WSLAY_ERR_CALLBACK_FAILURE);
  }
  return -1;
}

void OnMessage(wslay_event_context_ptr /*context*/, const wslay_event_on_msg_recv_arg* message,
               void* user) {
  auto& state = *static_cast<Conn::State*>(user);
  if (message->opcode != WSLAY_TEXT_FRAME && message->opcode != WSLAY_BINARY_FRAME) return;
  state.inbox.push_back(
      {message->opcode == WSLAY_TEXT_FRAME ? Conn::Type::kText : Conn::Type::kBinary,
       std::string(reinterpret_cast<const char*>(message->msg), message->msg_length)});
}

constexpr wslay_event_callbacks kCallbacks{
    .recv_callback = ReceiveBytes,
    .send_callback = SendBytes,
    .genmask_callback = nullptr,
    .on_frame_recv_start_callback = nullptr,
    .on_frame_recv_chunk_callback = nullptr,
    .on_frame_recv_end_callback = nullptr,
    .on_msg_recv_callback = OnMessage,
};

}  // namespace

void Conn::State::End(std::string message) {
  if (!failure) failure = std::move(message);
}

void Conn::State::Pump(bool receive) {
  if (failure) return;
  if (receive && wslay_event_want_read(context) && wslay_event_recv(context) != 0) {
    End(transport_failure.empty() ? "websocket: cannot read" : transport_failure);
    return;
  }
  if (wslay_event_want_write(context) && wslay_event_send(context) != 0) {
    End(transport_failure.empty() ? "websocket: cannot write" : transport_failure);
  }
}

Result<Conn::Message> Conn::Receive() const {
  State& state = *state_;
  std::unique_lock lock(state.mutex);
  for (;;) {
    if (!state.inbox.empty()) {
      Message message = std::move(state.inbox.front());
      state.inbox.pop_front();
      return message;
    }
    if (state.failure) return state.Ended();
    state.Pump(true);
    if (!state.inbox.empty() || state.failure) continue;

    // Once a close message has come or gone, only its answer or the peer's may still be due.
    const bool reading = wslay_event_want_read(state.context) != 0;
    const bool writing = wslay_event_want_write(state.context) != 0;
    if (!reading && !writing) {
      if (wslay_event_get_close_received(state.context)) {
        state.End(fmt::format("websocket: closed by the peer with the code {}",
                              wslay_event_get_status_code_received(state.context)));
      } else {
        state.End(fmt::format("websocket: closed after a protocol error, with the code {}",
                              wslay_event_get_status_code_sent(state.context)));
      }
      continue;
    }
    // A peer that pings without reading waits for its answers before it is read again.
    const bool backlog = wslay_event_get_queued_msg_count(state.context) > kMostQueued;
    pollfd descriptor{
        .fd = state.fd(),
        .events = static_cast<short>((reading && !backlog ? POLLIN : 0) | (writing ? POLLOUT : 0))};
    lock.unlock();
    const int ready = TEMP_FAILURE_RETRY(poll(&descriptor, 1, -1));
    lock.lock();
    if (ready < 0) state.End(fmt::format("websocket: poll: {}", std::strerror(errno)));
  }
}

Status Conn::Send(std::string_view text) const {
  State& state = *state_;
  const std::lock_guard turn(state.turn);
  std::unique_lock lock(state.mutex);
  if (state.failure) return state.Ended();
  const wslay_event_msg message{WSLAY_TEXT_FRAME, reinterpret_cast<const uint8_t*>(text.data()),
                                text.size()};
  if (wslay_event_queue_msg(state.context, &message) != 0) {
    return Fail("websocket: the connection is closing");
  }
  for (;;) {
    state.Pump(false);
    if (state.failure) return state.Ended();
    if (!wslay_event_want_write(state.context)) return {};
    lock.unlock();
    const Status writable = state.hang_up.Wait(state.fd(), POLLOUT);
    lock.lock();
    if (!writable) state.End("websocket: the peer has gone");
  }
}

Conn::Transfer Conn::Read(std::span<char> buffer) const {
  State& state = *state_;
  const std::lock_guard reading(state.reading);
  const auto hand_over = [&] {
    const size_t count = state.pending.copy(buffer.data(), buffer.size(), state.pending_taken);
    state.pending_taken += count;
    return Transfer{count, {}};
  };
  if (state.pending_taken < state.pending.size()) return hand_over();

  auto message = Receive();
  const size_t one = std::min<size_t>(buffer.size(), 1);
  if (one > 0) buffer[0] = kEndOfInput;
  if (!message) return {one, std::unexpected(std::move(message).error())};
  if (message->type != Type::kText) return {one, {}};
  state.pending = std::move(message->payload);
  state.pending_taken = 0;
  return hand_over();
}

void Conn::Shutdown() const {
  State& state = *state_;
  const std::lock_guard lock(state.mutex);
  state.End("websocket: the connection was shut down");
  shutdown(state.fd(), SHUT_RDWR);
}

const Context& Conn::context() const { return state_->hang_up; }

Result<Conn> UpgradeConnection(Exchange& exchange) {
  const Request& request = exchange.request();
  if (const auto refusal = CheckHandshake(request)) {
    const Response answer{refusal->status,
                          {{"Content-Type", "text/plain; charset=utf-8"},
                           {"Sec-Websocket-Version", "13"},
                           {"X-Content-Type-Options", "nosniff"}},
                          std::string(refusal->phrase)};
    static_cast<void>(exchange.Send(answer));
    return std::unexpected(Error{refusal->message});
  }

  const std::string head = fmt::format(
      "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
      "Sec-WebSocket-Accept: {}\r\n\r\n",
      AcceptKey(request.headers.Get("Sec-Websocket-Key")));
  auto state = std::make_shared<Conn::State>(exchange.TakeConnection());
  TRY(state->socket.Send({head}));
  if (wslay_event_context_server_init(&state->context, &kCallbacks, state.get()) != 0) {
    return Fail("websocket: out of memory");
  }
  wslay_event_config_set_max_recv_msg_length(state->context, Conn::kMostReceived);
  return Conn(std::move(state));
}

}  // namespace veltrane::http
