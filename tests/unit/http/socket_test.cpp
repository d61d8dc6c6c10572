/*
 * Checks what a socket says about its two ends when their addresses are loopback, and when there
 * is no IP address to read. Real descriptors are used throughout: a pipe, a Unix socket pair and a
 * TCP connection to a listener of the test's own.
 */
#include "http/socket.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>

#include "results.h"

namespace veltrane::http {
namespace {

Socket ConnectedToLoopback(const Listener& listener) {
  Descriptor client(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  const sockaddr_in address{.sin_family = AF_INET,
                            .sin_port = htons(static_cast<uint16_t>(listener.Port())),
                            .sin_addr = {htonl(INADDR_LOOPBACK)}};
  // Nobody accepts this connection: the kernel completes it from the listener's queue, so one
  // thread is enough.
  if (connect(client.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
    throw std::runtime_error("cannot connect");
  return Socket(std::move(client));
}

// An end without an IP address that can be read counts as loopback for the checks that loopback
// asks for, and never for what loopback grants.
TEST(SocketTest, AnEndThatCannotBeReadIsHeldToTheStricterRule) {
  // A pipe is no socket, so it has no address to ask for; the Unix pair has addresses of another
  // family.
  std::array<int, 2> pipe_ends{};
  ASSERT_EQ(pipe2(pipe_ends.data(), O_CLOEXEC), 0);
  const Socket pipe(Descriptor{pipe_ends[0]});
  const Descriptor other_end(pipe_ends[1]);
  std::array<int, 2> pair{};
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair.data()), 0);
  const Socket local(Descriptor{pair[0]});
  const Descriptor peer(pair[1]);

  for (const Socket* socket : {&pipe, &local}) {
    EXPECT_TRUE(socket->IsLocalLoopback()) << socket->fd();
    EXPECT_FALSE(socket->IsPeerLoopback()) << socket->fd();
  }
  const Listener listener = Must(Listener::Open("127.0.0.1:0"));
  const Socket loopback = ConnectedToLoopback(listener);
  EXPECT_TRUE(loopback.IsLocalLoopback());
  EXPECT_TRUE(loopback.IsPeerLoopback());
}

}  // namespace
}  // namespace veltrane::http
