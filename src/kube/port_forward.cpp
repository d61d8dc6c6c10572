#include "kube/port_forward.h"

#include <sys/socket.h>

#include <array>

#include "base/log.h"
#include "base/text.h"
#include "base/thread.h"

namespace veltrane::kube {
namespace {

constexpr std::string_view kProtocol = "portforward.k8s.io";
constexpr size_t kChunkBytes = 32 * 1024;

// All that a stream still sends, as text.
std::string ReadToEnd(spdy::Stream& stream) {
  std::string text;
  for (std::string piece; !(piece = stream.Read()).empty();) text += piece;
  return text;
}

}  // namespace

Result<std::unique_ptr<PortForwarder>> PortForwarder::Start(const Context& context,
                                                            const Client& client,
                                                            std::string_view ns,
                                                            std::string_view pod, uint16_t port) {
  const auto request = Request::Object("POST", kPods, ns, pod).Subresource("portforward");
  const std::array<std::string_view, 1> protocols{kProtocol};
  auto connection = TRY(spdy::Connection::Open(context, client, request, protocols));
  if (connection->protocol() != kProtocol) {
    return Fail("unable to upgrade connection: the server chose protocol {}",
                Quote(connection->protocol()));
  }

  // The port is the system's choice on the first listener, and then the same on the other;
  // one of the two is enough.
  std::vector<http::Listener> listeners;
  auto first = http::Listener::Open("127.0.0.1:0");
  if (first) {
    listeners.push_back(std::move(*first));
    if (auto second = http::Listener::Open(fmt::format("[::1]:{}", listeners[0].Port())))
      listeners.push_back(std::move(*second));
  } else if (auto only = http::Listener::Open("[::1]:0")) {
    listeners.push_back(std::move(*only));
  } else {
    return Fail("unable to listen on any of the requested ports: {}", first.error().message);
  }
  auto stop = TRY(Cancellation::Create(connection->ended()));
  const auto local = static_cast<uint16_t>(listeners[0].Port());
  std::unique_ptr<PortForwarder> forwarder(
      new PortForwarder(std::move(connection), std::move(stop), port, local));
  for (auto& listener : listeners) {
    auto acceptor = StartThread([self = forwarder.get(), listener = std::move(listener)]() mutable {
      self->Accept(std::move(listener));
    });
    if (!acceptor) return Propagate(std::move(acceptor).error());
    std::lock_guard lock(forwarder->mutex_);
    forwarder->acceptors_.push_back(std::move(*acceptor));
  }
  log::With({{"local", local}, {"port", port}}).Debug("forwarding");
  return forwarder;
}

PortForwarder::PortForwarder(std::shared_ptr<spdy::Connection> connection, Cancellation stop,
                             uint16_t remote, uint16_t local)
    : connection_(std::move(connection)),
      stop_(std::move(stop)),
      remote_port_(remote),
      local_port_(local) {}

PortForwarder::~PortForwarder() {
  stop_.Cancel();
  connection_->Close();
  std::vector<std::jthread> acceptors;
  {
    std::lock_guard lock(mutex_);
    acceptors = std::move(acceptors_);
  }
  acceptors.clear();  // joined
  EndConnections();
  std::map<uint64_t, std::jthread> carriers;
  {
    std::lock_guard lock(mutex_);
    carriers = std::move(carriers_);
  }
  carriers.clear();
}

void PortForwarder::EndConnections() {
  std::lock_guard lock(mutex_);
  ending_ = true;
  for (const auto& [id, fd] : sockets_) shutdown(fd, SHUT_RDWR);
}

void PortForwarder::Accept(http::Listener listener) {
  for (;;) {
    auto socket = listener.Accept(stop_.context());
    std::vector<std::jthread> done;
    std::unique_lock lock(mutex_);
    for (const uint64_t id : std::exchange(finished_, {})) {
      done.push_back(std::move(carriers_[id]));
      carriers_.erase(id);
    }
    if (!socket || ending_) break;
    const uint64_t id = next_request_id_++;
    sockets_.emplace(id, socket->fd());
    auto carrier = StartThread(
        [this, socket = std::move(*socket), id]() mutable { Carry(std::move(socket), id); });
    // Without a thread the connection is refused, and the forward goes on.
    if (carrier) {
      carriers_.emplace(id, std::move(*carrier));
    } else {
      sockets_.erase(id);
    }
    lock.unlock();
    done.clear();  // joined outside the lock
  }
  // Each listener's thread gets here; the loss is told once.
  const auto failure = connection_->failure();
  if (failure && !lost_told_.exchange(true)) {
    log::With({{"error", *failure}}).Error("lost connection to pod");
  }
  // The connection is gone or the forward stops: what it carried ends with it.
  EndConnections();
}

void PortForwarder::Carry(http::Socket socket, uint64_t request_id) {
  const std::string port = fmt::format("{}", remote_port_);
  const std::string id = fmt::format("{}", request_id);
  const auto finish = [&] {
    std::lock_guard lock(mutex_);
    sockets_.erase(request_id);
    finished_.push_back(request_id);
  };
  const auto failed = [&](const Error& error) {
    log::With({{"error", error}, {"port", remote_port_}}).Error("error forwarding a connection");
    finish();
  };
  // The error stream says why the pod's port could not be reached; nothing is sent on it.
  auto error =
      connection_->OpenStream({{"streamtype", "error"}, {"port", port}, {"requestid", id}});
  if (!error) return failed(error.error());
  auto data = connection_->OpenStream({{"streamtype", "data"}, {"port", port}, {"requestid", id}});
  if (!data) return failed(data.error());
  // Both are opened before either reply is waited for, which spares a round trip.
  if (auto closed = (*error)->CloseWrite(stop_.context()); !closed) return failed(closed.error());
  spdy::Stream& in = **data;

  auto upstream = StartThread([&] {
    std::array<char, kChunkBytes> buffer{};
    for (;;) {
      const auto received = socket.Receive(buffer);
      if (!received) {
        in.Reset();
        return;
      }
      if (*received == 0) {
        (void)in.CloseWrite(stop_.context());  // a half-close, which the pod sees as such
        return;
      }
      if (!in.Write(stop_.context(), std::string_view(buffer.data(), *received))) return;
    }
  });
  if (!upstream) return failed(upstream.error());

  bool aborted = false;
  for (std::string piece; !(piece = in.Read()).empty();) {
    if (!socket.Send({piece})) {
      // The local side has gone: what still comes for it is dropped, not kept.
      aborted = true;
      break;
    }
  }
  if (aborted) {
    in.Reset();
    (*error)->Reset();
    shutdown(socket.fd(), SHUT_RDWR);
  } else {
    socket.FinishSending();
    if (const std::string message = ReadToEnd(**error); !message.empty()) {
      log::With({{"error", message}, {"port", remote_port_}})
          .Error("an error occurred forwarding a connection");
      shutdown(socket.fd(), SHUT_RDWR);
    }
  }
  upstream->join();
  finish();
}

}  // namespace veltrane::kube
