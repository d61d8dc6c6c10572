// Sends requests to a cluster.
#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "base/raw_json.h"
#include "kube/auth/exec_credentials.h"
#include "kube/config/config.h"
#include "kube/request.h"

namespace veltrane::kube {

// What all clients of a process share: open connections and the credentials of plugins.
// Thread-safe. Must outlive the clients.
class Transport {
 private:
  friend class Client;

  // TlsSettings::Check, skipped for settings that have passed it lately.
  Status Check(const http::TlsSettings& tls);

  http::Client http_;
  ExecCredentials exec_credentials_;
  std::mutex mutex_;
  std::vector<http::TlsSettings> checked_;
};

// One cluster as one user. Cheap to make and to copy; threads may share one.
//
// Every call fails when the API server refuses, with its status in Error::peer_status. An answer
// that asks for a retry is given up to ten. Nothing times out: a call ends with its context.
class Client {
 public:
  // Sends nothing. Fails when the certificates or the key of `config` are unusable.
  static Result<Client> Create(Transport& transport, Config config);

  const Config& config() const { return *config_; }

  // The answer as it arrives: for watches and logs.
  Result<http::ResponseStream> Open(const Context& context, const Request& request) const;

  // The whole answer, whatever it holds.
  Result<http::Response> Send(const Context& context, const Request& request) const;

  // The JSON object answered, parsed: for an object that is to be looked into or changed.
  Result<json::object> Fetch(const Context& context, const Request& request) const;

  // The JSON object answered, checked but not parsed: for one that is only passed on.
  Result<RawJson> Relay(const Context& context, const Request& request) const;

  // Like Relay, without "kind" and "apiVersion", as Kubernetes' typed clients give objects.
  Result<RawJson> RelayTyped(const Context& context, const Request& request) const;

 private:
  Client(Transport& transport, Config config)
      : transport_(&transport), config_(std::make_shared<const Config>(std::move(config))) {}

  // Sends the request once, with the credentials and the impersonation.
  Result<http::ResponseStream> Attempt(const Context& context, const Request& request) const;

  Transport* transport_;
  std::shared_ptr<const Config> config_;
};

// Scans the body of a successful answer. Fails unless it is a JSON object, and on a Status that
// reports a failure after all.
Result<RawObject> ScanAnswer(const std::string& body);

}  // namespace veltrane::kube
