#include "kube/refusal.h"

#include "base/text.h"

namespace veltrane::kube {
namespace {

constexpr size_t kLongestQuotedBody = 2048;

std::string StockSentence(int status, std::string_view body) {
  switch (status) {
    case 400:
      return "the server rejected our request for an unknown reason";
    case 401:
      return "the server has asked for the client to provide credentials";
    case 403:
      return std::string(body.empty() ? "unknown" : body);
    case 404:
      return "the server could not find the requested resource";
    case 405:
      return "the server does not allow this method on the requested resource";
    case 409:
      return "the server reported a conflict";
    case 429:
      return "the server has received too many requests and has asked us to try again later";
    case 503:
      return "the server is currently unable to handle the request";
    default:
      break;
  }
  if (status < 500) {
    return fmt::format(
        "the server responded with the status code {} but did not return more information", status);
  }
  return fmt::format("an error on the server ({}) has prevented the request from succeeding",
                     Quote(body));
}

}  // namespace

Error StatusError(JsonView status) {
  Error error{status["message"].Text(), 0, status["reason"].Text()};
  if (error.message.empty()) error.message = "the server reported a failure without a message";
  return error;
}

Error Refusal(const http::Response& response, std::string_view request) {
  const json::value body = ParseJson(response.body).value_or(nullptr);
  const JsonView status = body;
  Error error;
  if (status["kind"].TextView() == "Status" && !status["message"].TextView().empty()) {
    error = StatusError(status);
  } else {
    error.message =
        StockSentence(response.status, Trim(response.body).substr(0, kLongestQuotedBody));
    if (!request.empty()) error.message += fmt::format(" ({})", request);
  }
  error.peer_status = response.status;
  return error;
}

}  // namespace veltrane::kube
