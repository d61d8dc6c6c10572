// Many multiplexed requests to one endpoint on one connection. Private to the HTTP client.
#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <curl/curl.h>

#include "http/client/endpoint.h"

namespace veltrane::http {

// Drives the libcurl handles of one endpoint's multiplexed requests on a thread of its own. Where
// the server offers HTTP/2 they share one connection, each request a stream of it, so that a
// request costs neither a connection nor a TLS handshake; where it does not, each has a connection
// of its own. Their callers' threads wait only for what this thread hands them. All the requests
// of one multiplexer have equal endpoints, so their TLS settings and client certificates are
// equal; the rest of their credentials are their own headers. Thread-safe.
class Multiplexer {
 public:
  // Starts the thread. Fails when the system has none left.
  static Result<std::shared_ptr<Multiplexer>> Start(const Endpoint& endpoint);
  // Ends the thread and closes the connections. No handle may still be in.
  ~Multiplexer();

  const Endpoint& endpoint() const { return endpoint_; }

  // Sets the options that the handles of this multiplexer need beside those of their request.
  static void Prepare(CURL* easy);

  // Starts the transfer of `easy`, whose CURLOPT_PRIVATE is a MultiplexedSession. Its callbacks
  // and MultiplexedSession::OnDone then run on the multiplexer's thread.
  void Add(CURL* easy);
  // Ends the transfer of `easy`, finished or not. Once this returns, no callback of it runs.
  void Remove(CURL* easy);
  // Lets a transfer whose body callback paused it receive again.
  void Resume(CURL* easy);

  // For a transfer's body callback, which runs on this thread: bytes were taken. libcurl 7.88
  // hands a stream no more than its buffer at each call, and leaves the rest of what the
  // connection has received waiting, with no news on the socket to call it again for.
  void NoteArrival() { arrived_ = true; }

 private:
  enum class Change { kAdd, kRemove, kResume };

  explicit Multiplexer(Endpoint endpoint);

  void Ask(Change change, CURL* easy);
  void Drive();
  void ApplyChanges();

  const Endpoint endpoint_;
  CURLM* const multi_;

  std::mutex mutex_;
  std::condition_variable caught_up_;
  std::vector<std::pair<Change, CURL*>> changes_;
  uint64_t asked_ = 0;    // changes asked for
  uint64_t applied_ = 0;  // and applied

  std::vector<CURL*> added_;  // the handles in multi_; the thread's own
  bool arrived_ = false;      // since the last call of libcurl; the thread's own

  std::atomic<bool> stopping_ = false;
  std::jthread thread_;
};

}  // namespace veltrane::http
