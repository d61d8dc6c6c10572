// One libcurl handle with the request that it carries, whichever thread drives it: what the two
// drivers, direct_session.h and multiplexed_session.h, share. Private to the HTTP client.
#pragma once

#include <array>
#include <optional>

#include <curl/curl.h>

#include "http/client/client.h"

namespace veltrane::http {

// Whether the TLS of `easy`'s connection holds received bytes that libcurl has not taken from it
// yet. Those are no news to the socket, which stays quiet once the peer has sent everything.
bool HasPendingTls(CURL* easy);

// Carries one request at a time to one endpoint. Its driver decides who receives: the caller's
// thread on a connection of its own (DirectSession), or a multiplexer's thread
// (MultiplexedSession). Either way the caller sees only this, and it belongs to one caller's thread
// at a time.
class Session {
 public:
  Session(const Session&) = delete;
  virtual ~Session();

  const Endpoint& endpoint() const { return endpoint_; }

  Status Start(ClientRequest request);
  const ClientRequest& request() const { return request_; }
  // How long the body will likely be when the head does not say, as for a compressed answer:
  // room for it is then made at once, and never moved as the body grows.
  void ExpectBody(size_t bytes) { expected_body_ = bytes; }

  // Waits for the network and does what it allows. False once the answer is complete. All calls
  // for one request pass the same context.
  Result<bool> Advance(const Context& context);

  bool has_head() const { return has_head_; }
  // The request's ClientRequest::most_held, which each driver holds the body to.
  size_t most_held() const { return request_.most_held; }
  // The answer so far. The caller may take bytes out of its body.
  Response& response() { return response_; }

  // Gives back the memory that is not in use, before what may be a long wait.
  void Rest();

  // Forgets the request, and tells whether it ended so that the connection can carry another.
  virtual bool Recycle() = 0;

 protected:
  // Makes the handle, which the driver's Create checks and then sets up with ApplyEndpoint.
  explicit Session(Endpoint endpoint);

  // The options of the handle that no request changes. The driver sets the callbacks that take
  // the answer's head and body.
  void ApplyEndpoint();
  // Forgets the request that ended, so that the next finds the session as new.
  void Forget();

  CURL* easy() const { return easy_; }

  // Takes one line of the head. `has_head` becomes true with the blank line after a final status.
  static void TakeHeaderLine(Response& response, bool& has_head, std::string_view line);

  std::unexpected<Error> Failure(std::string_view cause) const;

  Response response_;
  bool has_head_ = false;
  size_t expected_body_ = 0;
  bool too_large_ = false;  // the body passed request_.most_held
  // Why the driver refused what arrived, such as a body that does not unpack.
  std::string refusal_;
  std::optional<CURLcode> outcome_;  // once the transfer has ended

 private:
  // Hands the started request to the driver.
  virtual Status Submit() = 0;
  // One step of Advance while the request has not ended.
  virtual Result<bool> Receive(const Context& context) = 0;
  // Gives back the connection's buffers where they are the caller's: a shared connection's are
  // its thread's to give back.
  virtual void FreeBuffers() {}

  Status ApplyHeaders(const HeaderList& headers);

  static int OnAttempt(void* self, char*, char*, int, int);

  const Endpoint endpoint_;
  CURL* const easy_;
  curl_slist* connect_to_ = nullptr;

  ClientRequest request_;
  curl_slist* header_lines_ = nullptr;
  int attempts_ = 0;
  std::array<char, CURL_ERROR_SIZE> error_text_{};
};

}  // namespace veltrane::http
