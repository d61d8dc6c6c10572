// Credentials that a command prints: how users of the hosted Kubernetes services log in.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>

#include "base/context.h"
#include "base/timestamp.h"
#include "kube/config/config.h"

namespace veltrane::kube {

// A token, a client certificate with its key, or both.
struct ExecCredential {
  std::string token;
  std::string certificate;
  std::string key;
  std::optional<Timestamp> expiry;
};

// Keeps the credential of each plugin and server until it expires or is rejected. Thread-safe.
class ExecCredentials {
 public:
  using Shared = std::shared_ptr<const ExecCredential>;

  // `config` must have a plugin. It is run once however many callers wait, and they all get that
  // run's outcome.
  Result<Shared> Get(const Context& context, const Config& config);

  // Tells that the server has refused `credential`, so that the next Get runs the plugin again.
  void Reject(const Config& config, const Shared& credential);

 private:
  struct Slot;

  std::shared_ptr<Slot> SlotOf(const Config& config);

  std::mutex mutex_;  // also guards what the slots hold
  std::map<std::string, std::shared_ptr<Slot>> slots_;
};

}  // namespace veltrane::kube
