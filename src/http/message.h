// The parts of HTTP messages that the server and the client share.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "base/spliced_text.h"

namespace veltrane::http {

// Header fields in their order. Names match in any case.
class HeaderList {
 public:
  struct Header {
    std::string name;
    std::string value;
  };

  HeaderList() = default;
  HeaderList(std::initializer_list<Header> headers) : headers_(headers) {}

  // The first value of that name; empty when there is none. Valid until the list changes.
  std::string_view Get(std::string_view name) const;

  void Add(std::string_view name, std::string_view value);
  // Replaces every value of that name.
  void Set(std::string_view name, std::string_view value);
  void Remove(std::string_view name);

  auto begin() const { return headers_.begin(); }
  auto end() const { return headers_.end(); }

 private:
  std::vector<Header> headers_;
};

struct Response {
  int status = 200;
  HeaderList headers;
  std::string body;
  // The rest of the body, behind `body`: a large one spliced from pieces, which the server sends
  // as they are. Only the server's answers have one.
  SplicedText spliced_body;
};

// A response with a plain text as its body.
Response TextResponse(int status, std::string text);

}  // namespace veltrane::http
