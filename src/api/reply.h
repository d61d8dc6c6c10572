// What a handler returns: an answer, or a failure that the gateway logs and answers.
#pragma once

#include <optional>

#include "base/log.h"
#include "base/record_json.h"
#include "http/message.h"

namespace veltrane::api {

// Reasons that many routes share.
inline constexpr std::string_view kModelValidationError = "model validation error";
inline constexpr std::string_view kCannotConnect = "cannot connect to kubernetes";

// As a failure's status: the API server's own if it refused, and otherwise 500.
inline constexpr int kClusterStatus = 0;

struct Failure {
  int status;
  // A fixed text that names the operation.
  std::string reason;
  // Without one, the answer has a reason alone.
  std::optional<Error> error;
  // Where the failure is logged.
  log::Entry entry;
};

// The result of a step that knows how its failure is answered.
template <typename T>
using Checked = std::expected<T, Failure>;

using Reply = Checked<http::Response>;

// In a handler, TRY takes the reason and, if they are not 500 and no fields, the status and the
// log entry:
//
//   auto node = TRY(cluster::CordonNode(context, client, name), "cannot cordon node");
std::unexpected<Failure> Propagate(Error error, std::string_view reason, int status = 500,
                                   log::Entry entry = log::Entry());
using veltrane::Propagate;

// 400 "model validation error".
std::unexpected<Failure> Invalid(std::string message);

// A failure with a reason and no message.
std::unexpected<Failure> Refuse(std::string_view reason, int status);

// Logs the failure and returns its answer: {"message", "reason"}.
http::Response HandleError(const Failure& failure);

// 200 with JSON: text as it is, or a value, a record or a list of them.
http::Response Json(RawJson json);
http::Response Json(SplicedText json);

template <typename T>
http::Response Json(const T& value) {
  return Json(ToRawJson(value));
}

// A status without a body. Also what a handler returns once it has streamed its answer.
inline http::Response Empty(int status = 200) { return {status}; }

// The answer to a path that nothing serves, as the router gives it.
http::Response PageNotFound();

}  // namespace veltrane::api
