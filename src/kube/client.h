// Sends requests to a cluster.
#pragma once

#include <memory>
#include <span>

#include "base/raw_json.h"
#include "http/client/raw_connection.h"
#include "kube/auth/exec_credentials.h"
#include "kube/config/config.h"
#include "kube/request.h"

namespace veltrane::kube {

// What all clients of a process share: open connections and the credentials of plugins.
// Thread-safe. Must outlive the clients.
class Transport {
 private:
  friend class Client;

  http::Client http_;
  ExecCredentials exec_credentials_;
};

// A connection that an answer 101 has handed over to another protocol.
struct Upgraded {
  http::RawConnection connection;
  std::string protocol;  // the answer's X-Stream-Protocol-Version
  std::string early;     // bytes of the new protocol that came behind the answer's head
};

// One cluster as one user. Cheap to make and to copy; threads may share one.
//
// Every call fails when the API server refuses, with its status in Error::peer_status. An answer
// that asks for a retry is given up to ten. Nothing times out: a call ends with its context.
class Client {
 public:
  // Sends nothing.
  Client(Transport& transport, Config config)
      : transport_(&transport), config_(std::make_shared<const Config>(std::move(config))) {}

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

  // Sends the request on a connection of its own, asking to upgrade it to `upgrade` and offering
  // `protocols` as X-Stream-Protocol-Version. Fails on any answer but 101, with the refusal's text.
  Result<Upgraded> Upgrade(const Context& context, const Request& request, std::string_view upgrade,
                           std::span<const std::string_view> protocols) const;

 private:
  struct Authorized {
    http::Endpoint endpoint;             // with a plugin's client certificate
    ExecCredentials::Shared credential;  // a plugin's, if there is one
  };

  // Adds the credentials and the impersonation to `outgoing`, and tells where to send it.
  Result<Authorized> Authorize(const Context& context, http::ClientRequest& outgoing) const;

  // Sends the request once, with the credentials and the impersonation.
  Result<http::ResponseStream> Attempt(const Context& context, const Request& request) const;

  Transport* transport_;
  std::shared_ptr<const Config> config_;
};

// Scans the body of a successful answer. Fails unless it is a JSON object, and on a Status that
// reports a failure after all. A body that `reader` was fed while it arrived is finished by it.
Result<RawObject> ScanAnswer(const std::string& body, RawObjectReader* reader = nullptr);

}  // namespace veltrane::kube
