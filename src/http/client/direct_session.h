// A session on a connection of its own, which the caller's thread drives. Private to the HTTP
// client.
#pragma once

#include <memory>

#include "base/descriptor.h"
#include "http/client/inflater.h"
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

  // Whether a compressed body is unpacked here rather than by libcurl: where the body is read
  // whole, into room made for it at once. A stream's few bytes at a time are left to libcurl.
  bool UnpacksItself() const;
  // Once the head has arrived: reserves room for the body that it announces or that is expected.
  void MakeRoomForBody();
  static size_t OnHeaderLine(char* data, size_t, size_t size, void* self);
  static size_t OnBody(char* data, size_t, size_t size, void* self);

  CURLM* multi_ = nullptr;                        // which keeps the connection
  std::shared_ptr<const Descriptor> end_signal_;  // of the request's context
  bool unsent_ = false;                           // started, and libcurl not yet asked to send
  // What unpacks the body, where that is this session's work and not libcurl's.
  std::unique_ptr<Inflater> inflater_;
};

}  // namespace veltrane::http
