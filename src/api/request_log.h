// What is written about requests, with their secrets masked. It ignores "log.level".
#pragma once

#include <chrono>

#include "base/result.h"
#include "http/request.h"

namespace veltrane::api {

struct Outcome {
  int status;
  std::chrono::nanoseconds duration;
  bool body_refused = false;
  // Whether the answer reached the client's connection.
  Status delivered;
};

// The one line of a request that has ended.
void LogRequest(const http::Request& request, const Outcome& outcome);

// The report on an exception that has escaped a handler. Call it from the catch block.
void LogPanic(const http::Request& request, std::string_view what);

}  // namespace veltrane::api
