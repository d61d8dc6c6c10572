// Local TCP ports carried to a port of a pod, over one SPDY connection to the API server.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "http/socket.h"
#include "kube/spdy/connection.h"

namespace veltrane::kube {

// Listens on "localhost" (127.0.0.1 and ::1, at one port that the system chose) and carries each
// connection that arrives to the pod's port, each on streams of its own: a connection that fails,
// or a port on which nothing listens, ends that connection alone. Destroying the forwarder stops
// it: its listeners close, its connections end, and every thread of it has ended.
class PortForwarder {
 public:
  // Upgrades the pod's "portforward" subresource and opens the listeners; returns once they
  // listen. Fails when the upgrade is refused or no listener opens.
  static Result<std::unique_ptr<PortForwarder>> Start(const Context& context, const Client& client,
                                                      std::string_view ns, std::string_view pod,
                                                      uint16_t port);
  ~PortForwarder();

  uint16_t local_port() const { return local_port_; }

  // Ends when the forward has stopped, or has lost its connection to the API server.
  const Context& ended() const { return stop_.context(); }

 private:
  PortForwarder(std::shared_ptr<spdy::Connection> connection, Cancellation stop, uint16_t remote,
                uint16_t local);

  void Accept(http::Listener listener);
  void Carry(http::Socket socket, uint64_t request_id);
  // Ends the connections that are carried, so that their threads end.
  void EndConnections();

  const std::shared_ptr<spdy::Connection> connection_;
  Cancellation stop_;  // also ends with the connection
  const uint16_t remote_port_;
  const uint16_t local_port_;

  std::atomic<bool> lost_told_ = false;  // "lost connection to pod" has been logged

  std::mutex mutex_;
  bool ending_ = false;
  uint64_t next_request_id_ = 0;
  std::map<uint64_t, int> sockets_;  // of the connections carried, by request id
  std::map<uint64_t, std::jthread> carriers_;
  std::vector<uint64_t> finished_;  // carriers that have ended, to be joined
  std::vector<std::jthread> acceptors_;
};

}  // namespace veltrane::kube
