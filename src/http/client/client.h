// An HTTP client whose connections are kept for reuse, and whose every wait can be cancelled. It
// speaks HTTP/1.1, and HTTP/2 where many requests share a connection.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/context.h"
#include "http/client/endpoint.h"
#include "http/message.h"

namespace veltrane::http {

class Client;
class Multiplexer;
class Session;

// The program whose requests these are, as "name/version", in the User-Agent of every request:
// an API server indents its JSON for the agents that it takes for people. Set once at start-up,
// before the first request, by the program that this storey serves; until then requests name no
// agent. Any thread may read it.
void SetUserAgent(std::string agent);
const std::string& UserAgent();

// Everything that belongs to one request and to no other, credentials in headers included.
struct ClientRequest {
  std::string method = "GET";
  std::string target;  // path and query, escaped
  HeaderList headers;
  std::string body;
  bool accept_gzip = true;
  bool follow_redirects = false;
  // Whether the answer will trickle in, so that little memory matters more than speed.
  bool long_lived = false;
  // The most of the answer's body that is held at once; more fails the request.
  size_t most_held = SIZE_MAX;
  // Whether it goes on a connection that carries many requests at once, where the server offers
  // HTTP/2: for answers that come in small pieces, since libcurl 7.88 may keep back the end of an
  // HTTP/2 answer that the caller was too slow for.
  bool multiplexed = false;
};

// An answer whose head has arrived. Its body is fetched only as fast as it is read. Dropping it
// before the end closes its connection. Belongs to one thread at a time, and must outlive neither
// its client nor its context.
class ResponseStream {
 public:
  ResponseStream(ResponseStream&&) noexcept;
  ResponseStream& operator=(ResponseStream&&) noexcept;
  ~ResponseStream();

  int status() const;
  const HeaderList& headers() const;

  // The next line with its line feed, or what the body has left without one; empty at the end.
  // Valid until the next read.
  Result<std::string_view> ReadLine();

  // If the body begins with `from`, makes it begin with `to`. Done before the rest has arrived,
  // this spares moving the rest. To be called before anything is read.
  Status ReplacePrefix(std::string_view from, std::string_view to);

  // All that is left of the answer. `arrived`, if given, is shown the body so far after each read,
  // so that it can be looked at while the rest is on its way.
  Result<Response> ReadAll(const std::function<void(std::string_view)>& arrived = {});

 private:
  friend class Client;
  ResponseStream(Client& client, Context context, std::unique_ptr<Session> session);

  Client* client_;
  Context context_;
  std::unique_ptr<Session> session_;
  size_t consumed_ = 0;  // of the session's buffer
};

// Threads share one client. There are no time-outs beyond that for connecting, and a request is
// sent a second time only if it is a GET that met a dead connection. Requests share connections
// only when their endpoints are equal: kept HTTP/1.1 connections, one request at a time, and for
// multiplexed requests an HTTP/2 connection that carries many at once.
class Client {
 public:
  Client();
  ~Client();

  // Sends the request and waits for the head of the answer, whatever its status. Refuses a header
  // that holds a control character. A failure names the method, the URL and the cause.
  Result<ResponseStream> Open(const Context& context, const Endpoint& endpoint,
                              ClientRequest request);

 private:
  friend class ResponseStream;

  std::unique_ptr<Session> Take(const Endpoint& endpoint);
  void Keep(std::unique_ptr<Session> session);
  // The length of the last whole answer to the same GET, or 0.
  size_t LastLength(const Session& session);
  void RememberLength(const Session& session, size_t length);
  Result<std::shared_ptr<Multiplexer>> Share(const Endpoint& endpoint);

  std::mutex mutex_;
  std::vector<std::unique_ptr<Session>> idle_;  // the longest idle first
  // Each ends with the last of its requests.
  std::vector<std::weak_ptr<Multiplexer>> multiplexers_;
  // By URL: what a GET's last whole answer took, so that the next, should its head not tell,
  // has room at once instead of growing by doubling and copying.
  std::unordered_map<std::string, size_t> lengths_;
};

// One GET on a connection of its own, through the environment's proxy and following redirects. The
// pairs of `query` are added to the URL. An answer is a success whatever its status, but one whose
// body passes `most` bytes fails as soon as it does, and is read no further.
Result<Response> GetRequest(const Context& context, std::string_view url, size_t most,
                            const Query& query = {});

}  // namespace veltrane::http
