// One libcurl handle with the connection it keeps. Private to the HTTP client.
#pragma once

#include <array>
#include <memory>
#include <mutex>
#include <optional>

#include <curl/curl.h>

#include "base/descriptor.h"
#include "http/client/client.h"
#include "http/client/inflater.h"

namespace veltrane::http {

class Multiplexer;

// Whether the TLS of `easy`'s connection holds received bytes that libcurl has not taken from it
// yet. Those are no news to the socket, which stays quiet once the peer has sent everything.
bool HasPendingTls(CURL* easy);

// Carries one request at a time to one endpoint. On a connection of its own, the caller's thread
// drives it, so nothing is received while nobody asks for more. On a multiplexer's, that thread
// receives, and holds back once a little is waiting for the caller.
class Session {
 public:
  static Result<std::unique_ptr<Session>> Create(const Endpoint& endpoint);
  // For one request, on the connections of `multiplexer`.
  static Result<std::unique_ptr<Session>> Create(std::shared_ptr<Multiplexer> multiplexer);
  ~Session();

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
  // The request's ClientRequest::most_held.
  size_t most_held() const { return request_.most_held; }
  // The answer so far. The caller may take bytes out of its body.
  Response& response() { return response_; }

  // Gives back the memory that is not in use, before what may be a long wait.
  void Rest();

  // Forgets the request, and tells whether it ended so that the connection can carry another.
  bool Recycle();

  // For the multiplexer's thread: the transfer of `easy`, a session's, has ended.
  static void OnDone(CURL* easy, CURLcode outcome);

 private:
  // What the multiplexer's thread has received and the caller has not yet taken.
  struct Arrivals {
    std::shared_ptr<Multiplexer> multiplexer;
    Descriptor signal;  // readable while there is news
    std::mutex mutex;
    Response head;
    bool has_head = false;
    std::string body;
    bool paused = false;
    std::optional<CURLcode> outcome;
  };

  explicit Session(Endpoint endpoint);

  Result<bool> Receive(const Context& context);
  static void Tell(Arrivals& arrivals);

  void ApplyEndpoint();
  Status ApplyHeaders(const HeaderList& headers);
  std::unexpected<Error> Failure(std::string_view cause) const;

  static int OnAttempt(void* self, char*, char*, int, int);
  // Whether a compressed body is unpacked here rather than by libcurl.
  bool UnpacksItself() const;
  // Once the head has arrived: reserves room for the body that it announces.
  void MakeRoomForBody();
  static size_t OnHeaderLine(char* data, size_t, size_t size, void* self);
  static size_t OnBody(char* data, size_t, size_t size, void* self);

  const Endpoint endpoint_;
  CURLM* multi_ = nullptr;  // none on a multiplexer's connections
  CURL* easy_;
  std::unique_ptr<Arrivals> arrivals_;  // only on a multiplexer's
  curl_slist* connect_to_ = nullptr;

  ClientRequest request_;
  curl_slist* header_lines_ = nullptr;
  std::shared_ptr<const Descriptor> end_signal_;  // of the request's context
  int attempts_ = 0;
  bool unsent_ = false;  // started, and libcurl not yet asked to send
  Response response_;
  bool has_head_ = false;
  size_t expected_body_ = 0;
  // What unpacks the body, where that is this session's work and not libcurl's.
  std::unique_ptr<Inflater> inflater_;
  std::string unpacking_failure_;
  bool too_large_ = false;  // the body passed request_.most_held
  std::optional<CURLcode> outcome_;
  std::array<char, CURL_ERROR_SIZE> error_text_{};
};

}  // namespace veltrane::http
