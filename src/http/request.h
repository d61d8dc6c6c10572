// A request as the server received it.
#pragma once

#include <string>

#include "http/message.h"
#include "http/url.h"

namespace veltrane::http {

struct Request {
  std::string method;
  std::string path;       // unescaped
  std::string raw_query;  // as received, without the "?"
  Query query;
  HeaderList headers;
  int version = 11;  // 10 or 11
};

}  // namespace veltrane::http
