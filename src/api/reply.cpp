#include "api/reply.h"

namespace veltrane::api {

std::unexpected<Failure> Propagate(Error error, std::string_view reason, int status,
                                   log::Entry entry) {
  if (status == kClusterStatus) status = error.peer_status >= 400 ? error.peer_status : 500;
  return std::unexpected(Failure{status, std::string(reason), std::move(error), std::move(entry)});
}

std::unexpected<Failure> Invalid(std::string message) {
  return Propagate(Error{std::move(message)}, kModelValidationError, 400);
}

std::unexpected<Failure> Refuse(std::string_view reason, int status) {
  return std::unexpected(Failure{status, std::string(reason), std::nullopt, log::Entry()});
}

http::Response HandleError(const Failure& failure) {
  json::object body;
  log::Fields fields;
  if (failure.error) {
    body["message"] = failure.error->message;
    fields.emplace_back("error", *failure.error);
  }
  body["reason"] = failure.reason;
  failure.entry.With(std::move(fields)).Error(failure.reason);

  http::Response response = Json(body);
  response.status = failure.status;
  return response;
}

http::Response Json(RawJson json) {
  return {200, {{"Content-Type", "application/json; charset=utf-8"}}, std::move(json.text)};
}

http::Response Json(SplicedText json) {
  http::Response response = Json(RawJson{});
  response.spliced_body = std::move(json);
  return response;
}

http::Response PageNotFound() { return http::TextResponse(404, "404 page not found"); }

}  // namespace veltrane::api
