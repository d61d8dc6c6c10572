// Unpacks a compressed answer as it arrives. Private to the HTTP client.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "base/result.h"

namespace veltrane::http {

// Unpacks a body of "gzip" or "deflate" straight onto the end of the received body, and fails in
// the words that libcurl's own unpacking uses. zlib checks a gzip member with a sum that it takes
// a few bytes at a time, a sixth of the CPU of receiving a large list; here that sum is taken with
// the processor's carry-less multiply (libdeflate) and compared with the member's trailer, as zlib
// would. Belongs to one answer.
class Inflater {
 public:
  // None for no encoding. One that it cannot unpack fails at the body's first byte.
  static Result<std::unique_ptr<Inflater>> For(std::string_view encoding);
  ~Inflater();

  // Appends what `data` unpacks to. False, with the body left longer than `most`, once it passes
  // `most` bytes.
  Result<bool> Write(std::string_view data, std::string& body, size_t most);

 private:
  struct State;
  explicit Inflater(std::unique_ptr<State> state);

  std::unique_ptr<State> state_;
};

}  // namespace veltrane::http
