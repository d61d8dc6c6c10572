#include "http/server.h"

#include "base/log.h"
#include "base/thread.h"

namespace veltrane::http {
namespace {

constexpr std::string_view kBadRequest =
    "HTTP/1.1 400 Bad Request\r\n"
    "Content-Type: text/plain; charset=utf-8\r\n"
    "Content-Length: 15\r\n"
    "Connection: close\r\n"
    "\r\n"
    "400 Bad Request";

// Closing a socket with unread input resets it, and the reset can overtake the last answer. So the
// client gets a moment to read that answer and hang up first.
void Linger(const Socket& socket) {
  using Clock = std::chrono::steady_clock;
  socket.FinishSending();
  std::string dropped(16 * 1024, '\0');
  for (const auto deadline = Clock::now() + std::chrono::seconds(1); Clock::now() < deadline;) {
    pollfd input{.fd = socket.fd(), .events = POLLIN};
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    if (!Context().Poll({&input, 1}, left) || input.revents == 0) return;
    if (socket.Receive(dropped).value_or(0) == 0) return;
  }
}

}  // namespace

void ServeConnection(Socket socket, const Handler& handler) {
  RequestReader reader(socket);
  // Every request on the connection ends with the client's hang-up, so they share one signal of it.
  // Should descriptors have run out, each request tries to make its own.
  Context hang_up = Context::UntilHangUp(socket.fd());
  static_cast<void>(hang_up.KeepEndSignal());
  for (;;) {
    auto request = reader.ReadHead();
    if (!request) {
      if (socket.Send({kBadRequest})) Linger(socket);
      return;
    }
    if (!*request) return;

    Exchange exchange(socket, reader, **std::move(request), hang_up);
    handler(exchange);
    if (exchange.Finish()) continue;
    if (socket.fd() >= 0 && !reader.complete()) Linger(socket);
    return;
  }
}

void Serve(Listener listener, const Handler& handler) {
  for (;;) {
    auto accepted = listener.Accept(Context());
    if (!accepted) continue;
    auto thread = StartThread([socket = *std::move(accepted), &handler]() mutable {
      ServeConnection(std::move(socket), handler);
    });
    if (thread) {
      thread->detach();
    } else {
      log::With({{"error", thread.error()}}).Error("connection refused");
    }
  }
}

}  // namespace veltrane::http
