/*
 * Opens listening sockets, accepts connections from them and moves bytes over those connections.
 * Open splits the address, resolves it and binds one of the results. The listener does not block,
 * so that Accept does its waiting through the context, while the sockets it returns do block in
 * Receive and Send. A listener holds a spare descriptor from its construction on, which Accept
 * gives up when it can get no other.
 */
#include "http/socket.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/uio.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <memory>
#include <optional>

#include "base/text.h"
#include "http/ip_address.h"

namespace veltrane::http {
namespace {

// Keep-alive probes find a peer that has vanished without a word.
constexpr int kKeepAliveSeconds = 15;

// Failure is ignored, so an option that the system refuses does not keep the listener from
// opening.
void SetOption(const Descriptor& socket, int level, int option, int value) {
  setsockopt(socket.get(), level, option, &value, sizeof value);
}

struct HostAndPort {
  std::string host;
  std::string port;
};

// One end of a socket; `query` is getsockname or getpeername.
HostAndPort EndOf(int fd, int (*query)(int, sockaddr*, socklen_t*)) {
  sockaddr_storage storage{};
  socklen_t size = sizeof storage;
  auto* address = reinterpret_cast<sockaddr*>(&storage);
  std::array<char, NI_MAXHOST> host{};
  std::array<char, NI_MAXSERV> port{};
  // When the query fails, both arrays keep their zeros and the results are empty strings. The
  // numeric flags keep getnameinfo from looking up names.
  if (query(fd, address, &size) == 0) {
    getnameinfo(address, size, host.data(), host.size(), port.data(), port.size(),
                NI_NUMERICHOST | NI_NUMERICSERV);
  }
  return {host.data(), port.data()};
}

// Asked of every request, so without turning the address into text. Nothing when the end has no
// IP address that can be read.
std::optional<bool> IsLoopbackEnd(int fd, int (*query)(int, sockaddr*, socklen_t*)) {
  sockaddr_storage storage{};
  socklen_t size = sizeof storage;
  auto* address = reinterpret_cast<sockaddr*>(&storage);
  if (query(fd, address, &size) != 0) return std::nullopt;
  const auto ip = IpAddress::Of(*address);
  if (!ip) return std::nullopt;
  return ip->IsLoopback();
}

Result<HostAndPort> ParseAddress(std::string_view address) {
  if (address.empty()) return HostAndPort{"", "80"};
  // The last colon, since an IPv6 host has its own: "[::1]:8080" gives "::1" and "8080". In
  // "[::1]" the last colon belongs to the host, which the closing bracket tells.
  const size_t colon = address.rfind(':');
  if (colon == std::string_view::npos || address.ends_with(']'))
    return Fail("missing port in address");
  std::string_view host = address.substr(0, colon);
  const std::string_view port = address.substr(colon + 1);
  if (host.starts_with('[') && host.ends_with(']')) host = host.substr(1, host.size() - 2);
  // The resolver would wrap a number that is too large.
  if (IsDigits(port) && ParseInt(port).value_or(INT64_MAX) > UINT16_MAX)
    return Fail("invalid port");
  return HostAndPort{std::string(host), std::string(port.empty() ? "0" : port)};
}

Result<Descriptor> ListenOn(const addrinfo& address) {
  // Without SOCK_NONBLOCK, a connection that vanishes between the poll and the accept could leave
  // Accept blocked, deaf to the end of its context.
  Descriptor listener(socket(address.ai_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!listener) return FailSystem("socket", errno);
  SetOption(listener, SOL_SOCKET, SO_REUSEADDR, 1);
  // The system's default may be IPv6 only, which would shut IPv4 clients out of the wildcard.
  if (address.ai_family == AF_INET6) SetOption(listener, IPPROTO_IPV6, IPV6_V6ONLY, 0);
  // Accepted sockets inherit these.
  SetOption(listener, IPPROTO_TCP, TCP_NODELAY, 1);
  SetOption(listener, SOL_SOCKET, SO_KEEPALIVE, 1);
  SetOption(listener, IPPROTO_TCP, TCP_KEEPIDLE, kKeepAliveSeconds);
  SetOption(listener, IPPROTO_TCP, TCP_KEEPINTVL, kKeepAliveSeconds);
  if (bind(listener.get(), address.ai_addr, address.ai_addrlen) != 0)
    return FailSystem("bind", errno);
  if (listen(listener.get(), SOMAXCONN) != 0) return FailSystem("listen", errno);
  return listener;
}

bool HasIpv6() {
  return static_cast<bool>(Descriptor(socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0)));
}

Descriptor OpenSpare() { return Descriptor(open("/dev/null", O_RDONLY | O_CLOEXEC)); }

}  // namespace

Result<size_t> Socket::Receive(std::span<char> buffer) const {
  const ssize_t count = TEMP_FAILURE_RETRY(recv(fd(), buffer.data(), buffer.size(), 0));
  if (count < 0) return FailSystem("read", errno);
  return count;
}

Status Socket::Send(std::span<const std::string_view> pieces) const {
  std::vector<iovec> vectors;
  vectors.reserve(pieces.size());
  for (const auto piece : pieces) {
    if (!piece.empty()) vectors.push_back({const_cast<char*>(piece.begin()), piece.size()});
  }
  for (std::span rest(vectors); !rest.empty();) {
    // The system takes no more pieces at once.
    const msghdr message{.msg_iov = rest.data(),
                         .msg_iovlen = std::min<size_t>(rest.size(), IOV_MAX)};
    // Without MSG_NOSIGNAL, writing to a peer that is gone would raise SIGPIPE, which by default
    // ends the process.
    const ssize_t count = TEMP_FAILURE_RETRY(sendmsg(fd(), &message, MSG_NOSIGNAL));
    if (count < 0) return FailSystem("write", errno);
    size_t sent = count;
    // The system may take only a part. With pieces of 5 and 10 bytes and 8 sent, the first is
    // dropped and the second goes on 3 bytes in, with 7 left.
    for (; !rest.empty() && sent >= rest[0].iov_len; rest = rest.subspan(1))
      sent -= rest[0].iov_len;
    if (sent > 0) rest[0] = {static_cast<char*>(rest[0].iov_base) + sent, rest[0].iov_len - sent};
  }
  return {};
}

void Socket::FinishSending() const { shutdown(fd(), SHUT_WR); }

bool Socket::IsPeerLoopback() const { return IsLoopbackEnd(fd(), getpeername).value_or(false); }

bool Socket::IsLocalLoopback() const { return IsLoopbackEnd(fd(), getsockname).value_or(true); }

Listener::Listener(Descriptor descriptor)
    : descriptor_(std::move(descriptor)), spare_(OpenSpare()) {}

Result<Listener> Listener::Open(std::string_view address) {
  const auto [host, port] = TRY(ParseAddress(address));
  const addrinfo hints{.ai_flags = AI_PASSIVE, .ai_socktype = SOCK_STREAM};
  addrinfo* found = nullptr;
  const int error =
      getaddrinfo(host.empty() ? nullptr : host.c_str(), port.c_str(), &hints, &found);
  if (error != 0) return Fail("lookup {}: {}", address, gai_strerror(error));
  // Frees the list on every way out, and not before ListenOn is done with `choice`, which points
  // into it.
  const std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> owner(found, freeaddrinfo);

  // The IPv6 wildcard serves both families; a name is best reached at its IPv4 address.
  const int family = host.empty() && HasIpv6() ? AF_INET6 : AF_INET;
  const addrinfo* choice = found;
  while (choice != nullptr && choice->ai_family != family) choice = choice->ai_next;
  // Without an address of the wanted family the first one serves, as for "[::1]:80", which has no
  // IPv4 address.
  return Listener(TRY(ListenOn(choice != nullptr ? *choice : *found)));
}

std::string Listener::Address() const {
  const auto [host, port] = EndOf(descriptor_.get(), getsockname);
  return (host.contains(':') ? "[" + host + "]" : host) + ":" + port;
}

int Listener::Port() const {
  return static_cast<int>(ParseInt(EndOf(descriptor_.get(), getsockname).port).value_or(0));
}

Result<Socket> Listener::Accept(const Context& context) {
  const auto accept = [&] {
    // The accepted socket does not take over the listener's non-blocking mode, so Receive and Send
    // can wait on it.
    return Descriptor(accept4(descriptor_.get(), nullptr, nullptr, SOCK_CLOEXEC));
  };
  for (;;) {
    TRY(context.Wait(descriptor_.get(), POLLIN));
    if (Descriptor connection = accept()) return Socket(std::move(connection));
    // Nothing is left to accept, or the client gave up first; neither calls for the spare.
    if (errno == EAGAIN || errno == ECONNABORTED) continue;

    // Any other error is treated as a lack of descriptors. Closing the spare frees one for accept;
    // the temporary then closes the connection at the end of its statement, which makes room to
    // open the spare again.
    spare_.Close();
    const bool refused = static_cast<bool>(accept());
    spare_ = OpenSpare();
    // The connection is still waiting, and polling for it again at once would spin.
    if (!refused) TRY(context.Sleep(std::chrono::milliseconds(10)));
  }
}

}  // namespace veltrane::http
