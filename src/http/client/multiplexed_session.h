// A session for one request on a multiplexer's connections, which that multiplexer's thread drives.
// Private to the HTTP client.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "base/descriptor.h"
#include "http/client/session.h"

namespace veltrane::http {

class Multiplexer;

// The multiplexer's thread receives, into arrivals that the caller takes as it asks for more, and
// holds back once a little is waiting for the caller. The caller's thread and the multiplexer's
// share only those arrivals, under their lock; the session itself belongs to one caller's thread
// at a time. It carries one request and is never kept.
class MultiplexedSession final : public Session {
 public:
  static Result<std::unique_ptr<MultiplexedSession>> Create(
      std::shared_ptr<Multiplexer> multiplexer);
  // Takes the handle out of the multiplexer, which runs none of its callbacks after.
  ~MultiplexedSession() override;

  bool Recycle() override { return false; }

  // For the multiplexer's thread: the transfer of `easy`, a multiplexed session's, has ended.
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

  explicit MultiplexedSession(Endpoint endpoint) : Session(std::move(endpoint)) {}

  Status Submit() override;
  Result<bool> Receive(const Context& context) override;

  static void Tell(Arrivals& arrivals);
  static size_t OnHeaderLine(char* data, size_t, size_t size, void* self);
  static size_t OnBody(char* data, size_t, size_t size, void* self);

  Arrivals arrivals_;
};

}  // namespace veltrane::http
