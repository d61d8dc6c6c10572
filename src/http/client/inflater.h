// Unpacks a compressed answer as it arrives. Private to the HTTP client.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "base/result.h"

namespace veltrane::http {

// Unpacks a body of "gzip" or "deflate" onto the end of the received body, and fails in the words
// that libcurl's own unpacking uses. A gzip member of up to 8 MB is held packed until the answer
// has arrived, then unpacked at once by libdeflate, in less than half of the time that zlib takes
// with its check. A longer one, or one that libdeflate refuses, goes through zlib as it arrives,
// with zlib's check, a sum taken a few bytes at a time, turned off: that sum is taken instead
// with the processor's carry-less multiply (libdeflate) and compared with the member's trailer,
// as zlib would. Belongs to one answer.
class Inflater {
 public:
  // None for no encoding. One that it cannot unpack fails at the body's first byte.
  static Result<std::unique_ptr<Inflater>> For(std::string_view encoding);
  ~Inflater();

  // Appends what `data` unpacks to. False, with the body left longer than `most`, once it passes
  // `most` bytes.
  Result<bool> Write(std::string_view data, std::string& body, size_t most);
  // Once the whole answer has arrived: unpacks what is still held packed, as Write does.
  Result<bool> Finish(std::string& body, size_t most);

 private:
  Result<bool> Stream(std::string_view data, std::string& body, size_t most);

  struct State;
  explicit Inflater(std::unique_ptr<State> state);

  std::unique_ptr<State> state_;
};

}  // namespace veltrane::http
