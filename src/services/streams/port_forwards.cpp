#include "services/streams/port_forwards.h"

#include <algorithm>

namespace veltrane::streams {

std::string ForwardKey(std::string_view context, std::string_view ns, std::string_view kind,
                       std::string_view name, std::string_view port) {
  return fmt::format("{}:{}:{}:{}:{}", context, ns, kind, name, port);
}

std::string ForwardKey(const Portforward& forward) {
  const std::string port =
      forward.service_port ? fmt::format("{}", *forward.service_port) : forward.container_port;
  return ForwardKey(forward.context, forward.ns, forward.kind, forward.name, port);
}

PortForwards::~PortForwards() {
  std::map<std::string, std::unique_ptr<kube::PortForwarder>> running;
  {
    std::lock_guard lock(mutex_);
    running = std::move(running_);
  }
}

std::unique_ptr<kube::PortForwarder> PortForwards::Unregister(const std::string& key) {
  std::unique_ptr<kube::PortForwarder> stopped;
  if (const auto found = running_.find(key); found != running_.end()) {
    stopped = std::move(found->second);
    running_.erase(found);
  }
  const auto entry = std::ranges::find(forwards_, key, [](const auto& f) { return ForwardKey(f); });
  if (entry != forwards_.end()) forwards_.erase(entry);
  return stopped;
}

Result<Portforward> PortForwards::Start(const Context& context, const kube::Client& client,
                                        const ForwardTarget& target) {
  const std::string container_port = fmt::format("{}", target.container_port);
  Portforward forward{
      .id = ForwardKey(target.context, target.ns, target.kind, target.name, container_port),
      .container_port = container_port,
      .context = target.context,
      .kind = target.kind,
      .name = target.name,
      .ns = target.ns,
      .pod_name = target.pod,
      .service_port = target.service_port,
  };
  const std::string key = ForwardKey(forward);
  {
    // A start replaces the forward of its key even if it then fails.
    std::unique_ptr<kube::PortForwarder> replaced;
    {
      std::lock_guard lock(mutex_);
      replaced = Unregister(key);
    }
  }

  auto forwarder = TRY(
      kube::PortForwarder::Start(context, client, target.ns, target.pod, target.container_port));
  forward.local_port = forwarder->local_port();
  RecordListening(forward.local_port);

  std::unique_ptr<kube::PortForwarder> raced;
  std::lock_guard lock(mutex_);
  // Another start of the same key may have finished meanwhile: still one forward per key.
  raced = Unregister(key);
  forwards_.push_back(forward);
  running_.emplace(key, std::move(forwarder));
  return forward;
}

void PortForwards::Stop(const std::string& key) {
  std::unique_ptr<kube::PortForwarder> stopped;
  std::lock_guard lock(mutex_);
  stopped = Unregister(key);
}

std::vector<Portforward> PortForwards::List() const {
  std::lock_guard lock(mutex_);
  return forwards_;
}

uint16_t PortForwards::LocalPort(const std::string& key) const {
  std::lock_guard lock(mutex_);
  const auto entry = std::ranges::find(forwards_, key, [](const auto& f) { return ForwardKey(f); });
  return entry == forwards_.end() ? 0 : entry->local_port;
}

bool PortForwards::HasListenedOn(uint16_t port) const {
  const uint64_t bit = uint64_t{1} << (port % kPortsPerWord);
  return (listened_on_[port / kPortsPerWord].load(std::memory_order_acquire) & bit) != 0;
}

void PortForwards::RecordListening(uint16_t port) {
  const uint64_t bit = uint64_t{1} << (port % kPortsPerWord);
  listened_on_[port / kPortsPerWord].fetch_or(bit, std::memory_order_release);
}

}  // namespace veltrane::streams
