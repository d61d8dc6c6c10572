// Local port forwards into pods: the registry of those that run, and how each is started.
#pragma once

#include <array>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/record.h"
#include "kube/port_forward.h"

namespace veltrane::streams {

// One forward, as it is answered and listed.
struct Portforward {
  std::string id;  // context:namespace:kind:name:container port
  std::string container_port;
  std::string context;
  std::string kind;  // the plural that the start named
  uint16_t local_port = 0;
  std::string name;
  std::string ns;
  std::string pod_name;
  std::optional<int32_t> service_port;  // for "services" alone

  static constexpr auto kRecord = Record("Portforward",
      Field(&Portforward::id, "ID", "id"),
      Field(&Portforward::container_port, "ContainerPort", "containerPort").OmitEmpty(),
      Field(&Portforward::context, "Context", "context").OmitEmpty(),
      Field(&Portforward::kind, "Kind", "kind").OmitEmpty(),
      Field(&Portforward::local_port, "LocalPort", "localPort").OmitEmpty(),
      Field(&Portforward::name, "Name", "name").OmitEmpty(),
      Field(&Portforward::ns, "Namespace", "namespace").OmitEmpty(),
      Field(&Portforward::pod_name, "PodName", "podname").OmitEmpty(),
      Field(&Portforward::service_port, "ServicePort", "servicePort").OmitEmpty());
};

// What a forward is started for: the object that the route named, and where it leads.
struct ForwardTarget {
  std::string context;
  std::string ns;
  std::string kind;
  std::string name;
  std::string pod;
  uint16_t container_port = 0;
  std::optional<int32_t> service_port;
};

// The forward key: context:namespace:kind:name:port, whose port is the service port of a
// service's forward and the container port of any other.
std::string ForwardKey(std::string_view context, std::string_view ns, std::string_view kind,
                       std::string_view name, std::string_view port);
std::string ForwardKey(const Portforward& forward);

// The forwards of the process, in the order in which they were registered: at most one per key.
// A forward that loses its connection stays listed until it is stopped or replaced. It also keeps,
// for the life of the process, every local port that a forward has listened on. Thread-safe; no
// lock is held while a forward is dialled or stopped.
class PortForwards {
 public:
  PortForwards() = default;
  ~PortForwards();

  // Stops the forward of the target's key, if one runs, and then starts the new one; answers
  // once it listens.
  Result<Portforward> Start(const Context& context, const kube::Client& client,
                            const ForwardTarget& target);

  // Stops the forward of that key and forgets it, if there is one.
  void Stop(const std::string& key);

  // A copy of the list.
  std::vector<Portforward> List() const;

  // The local port of the first forward of that key; 0 when there is none.
  uint16_t LocalPort(const std::string& key) const;

  // Whether a forward of this process has listened on that local port, now or at any time since
  // it started: a page that the forward served may still be open after it has stopped or been
  // replaced. Takes no lock, since it is asked of requests that name a loopback origin.
  bool HasListenedOn(uint16_t port) const;

 private:
  static constexpr size_t kPortsPerWord = 64;

  void RecordListening(uint16_t port);
  // Takes the key out of the registry, and hands its forwarder over to be stopped. Under mutex_.
  std::unique_ptr<kube::PortForwarder> Unregister(const std::string& key);

  mutable std::mutex mutex_;
  std::vector<Portforward> forwards_;
  std::map<std::string, std::unique_ptr<kube::PortForwarder>> running_;
  // One bit for each port; a bit once set is never cleared.
  std::array<std::atomic<uint64_t>, (UINT16_MAX + 1) / kPortsPerWord> listened_on_{};
};

}  // namespace veltrane::streams
