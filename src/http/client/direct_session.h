// A session on a connection of its own, which the caller's thread drives. Private to the HTTP
// client.
#pragma once

#include <memory>

#include "base/descriptor.h"
#include "http/client/session.h"

namespace veltrane::http {

// Receives only while its caller asks for more, on the caller's thread, so an answer read slowly
// is fetched slowly. The connection outlives its request: once an answer has ended, Recycle
// readies it for the next request to an equal endpoint. Belongs to one thread at a time.
class DirectSession final : public Session {
 public:
  static Result<std::unique_ptr<DirectSession>> Create(const Endpoint& endpoint);
  ~DirectSession() override;

  bool Recycle() override;

 private:
  explicit DirectSession(Endpoint endpoint) : Session(std::move(endpoint)) {}

  Status Submit() override;
  Result<bool> Receive(const Context& context) override;
  void FreeBuffers() override;

  // Once the head has arrived: reserves room for the body that it announces.
  void MakeRoomForBody();
  static size_t OnHeaderLine(char* data, size_t, size_t size, void* self);
  static size_t OnBody(char* data, size_t, size_t size, void* self);

  CURLM* multi_ = nullptr;                        // which keeps the connection
  std::shared_ptr<const Descriptor> end_signal_;  // of the request's context
  bool unsent_ = false;                           // started, and libcurl not yet asked to send
};

}  // namespace veltrane::http
