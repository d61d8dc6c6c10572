// Takes HTTP/1.1 requests off a connection.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "http/request.h"
#include "http/socket.h"

namespace veltrane::http {

// Reads one request after another: its head first, and its body only when that is asked for, so
// that a request which is turned away cannot make the server hold its body.
class RequestReader {
 public:
  // `socket` must outlive the reader.
  explicit RequestReader(const Socket& socket);
  ~RequestReader();

  // The head of the next request; nothing when the peer has left instead of sending one. Fails on
  // malformed HTTP and on a head of more than 1 MiB.
  Result<std::optional<Request>> ReadHead();

  // The length that the current request announces for its body; nothing for a chunked body.
  std::optional<uint64_t> announced_length() const;

  // What is left of the current request's body. Fails when that is malformed, or larger than
  // `most` bytes: at once if its announced length is, and otherwise as soon as the bytes read pass
  // it. Nothing of a body that failed is kept. The body is held once: its announced length is
  // reserved, and a body without one that passes 64 KiB reserves `most` bytes of address space,
  // so `most` is a real limit.
  Result<std::string> ReadBody(size_t most);

  // Whether the last ReadBody failed for a body larger than it allowed.
  bool too_large() const { return too_large_; }

  // Whether the current request has been read to its end.
  bool complete() const;

  // Whether the current request allows another on the same connection.
  bool keep_alive() const;

  // Hands over the bytes that arrived behind the current request.
  std::string TakeUnparsed() { return std::exchange(unparsed_, {}); }

 private:
  class Parser;

  // Parses one more step, receiving as needed. False when the peer has finished sending.
  Result<bool> Advance();

  const Socket& socket_;
  std::unique_ptr<Parser> parser_;
  std::string unparsed_;
  bool too_large_ = false;
};

}  // namespace veltrane::http
