#include "http/client/session.h"

#include <algorithm>

#include <openssl/ssl.h>

#include "base/text.h"
#include "base/thread_cache.h"
#include "http/client/connection_settings.h"

namespace veltrane::http {
namespace {

constexpr long kMostRedirects = 10;
// A whole TLS record; much less where a thousand requests may be open, and quiet, at once.
constexpr long kReceiveBufferBytes = 16 * 1024;
constexpr long kLongLivedReceiveBufferBytes = 1500;

// Small, since every open watch holds one, but never smaller than the request's head: over TLS
// libcurl 7.88 stops sending a head that fills its buffer twice, and waits for ever.
long SendBufferBytes(const ClientRequest& request) {
  size_t bytes = request.target.size() + std::min<size_t>(request.body.size(), 64 * 1024);
  for (const auto& [name, value] : request.headers) bytes += name.size() + value.size() + 4;
  return std::max(16L * 1024, static_cast<long>(bytes));
}

bool IsControl(unsigned char c) { return (c < 0x20 && c != '\t') || c == 0x7f; }

}  // namespace

Session::Session(Endpoint endpoint) : endpoint_(std::move(endpoint)), easy_(curl_easy_init()) {}

Session::~Session() {
  curl_easy_cleanup(easy_);
  curl_slist_free_all(header_lines_);
  curl_slist_free_all(connect_to_);
}

void Session::ApplyEndpoint() {
  curl_easy_setopt(easy_, CURLOPT_PREREQFUNCTION, OnAttempt);
  curl_easy_setopt(easy_, CURLOPT_PREREQDATA, this);
  curl_easy_setopt(easy_, CURLOPT_ERRORBUFFER, error_text_.data());
  curl_easy_setopt(easy_, CURLOPT_PRIVATE, this);

  curl_easy_setopt(easy_, CURLOPT_PATH_AS_IS, 1L);
  if (!UserAgent().empty()) curl_easy_setopt(easy_, CURLOPT_USERAGENT, UserAgent().c_str());
  curl_easy_setopt(easy_, CURLOPT_MAXREDIRS, kMostRedirects);
  ApplyConnectionSettings(easy_, endpoint_, connect_to_);
}

Status Session::ApplyHeaders(const HeaderList& headers) {
  const auto add = [&](const std::string& line) {
    header_lines_ = curl_slist_append(header_lines_, line.c_str());
  };
  for (const auto& [name, value] : headers) {
    if (std::ranges::any_of(name, IsControl) || std::ranges::any_of(value, IsControl)) {
      return Failure("invalid header field value for " + Quote(name));
    }
    // To libcurl "Name:" means no such header, and "Name;" an empty one.
    add(Trim(value).empty() ? name + ";" : fmt::format("{}: {}", name, value));
  }
  add("Expect:");
  if (headers.Get("Content-Type").empty()) add("Content-Type:");
  if (connect_to_ != nullptr) add("Host: " + endpoint_.server.Authority());
  curl_easy_setopt(easy_, CURLOPT_HTTPHEADER, header_lines_);
  return {};
}

Status Session::Start(ClientRequest request) {
  request_ = std::move(request);
  TRY(ApplyHeaders(request_.headers));
  curl_easy_setopt(easy_, CURLOPT_URL, (Nominal(endpoint_).Text() + request_.target).c_str());
  if (request_.body.empty() && (request_.method == "GET" || request_.method == "DELETE")) {
    curl_easy_setopt(easy_, CURLOPT_HTTPGET, 1L);
  } else {
    curl_easy_setopt(easy_, CURLOPT_POSTFIELDSIZE_LARGE,
                     static_cast<curl_off_t>(request_.body.size()));
    curl_easy_setopt(easy_, CURLOPT_POSTFIELDS, request_.body.data());
  }
  curl_easy_setopt(easy_, CURLOPT_BUFFERSIZE,
                   request_.long_lived ? kLongLivedReceiveBufferBytes : kReceiveBufferBytes);
  curl_easy_setopt(easy_, CURLOPT_UPLOAD_BUFFERSIZE, SendBufferBytes(request_));
  curl_easy_setopt(easy_, CURLOPT_CUSTOMREQUEST, request_.method.c_str());
  curl_easy_setopt(easy_, CURLOPT_ACCEPT_ENCODING, request_.accept_gzip ? "gzip" : nullptr);
  curl_easy_setopt(easy_, CURLOPT_FOLLOWLOCATION, request_.follow_redirects ? 1L : 0L);
  return Submit();
}

Result<bool> Session::Advance(const Context& context) {
  if (outcome_ == CURLE_OK) return false;
  if (outcome_ == CURLE_ABORTED_BY_CALLBACK) return Failure("connection closed before an answer");
  if (outcome_ == CURLE_WRITE_ERROR && !refusal_.empty()) return Failure(refusal_);
  if (outcome_ == CURLE_WRITE_ERROR && too_large_)
    return Failure(fmt::format("answer larger than {} bytes", request_.most_held));
  if (outcome_)
    return Failure(error_text_[0] != 0 ? error_text_.data() : curl_easy_strerror(*outcome_));
  return Receive(context);
}

bool HasPendingTls(CURL* easy) {
  curl_tlssessioninfo* tls = nullptr;
  return curl_easy_getinfo(easy, CURLINFO_TLS_SSL_PTR, &tls) == CURLE_OK &&
         tls->backend == CURLSSLBACKEND_OPENSSL && tls->internals != nullptr &&
         SSL_pending(static_cast<SSL*>(tls->internals)) > 0;
}

void Session::Rest() {
  response_.body.shrink_to_fit();
  FreeBuffers();
  ReleaseThreadCache();
}

void Session::Forget() {
  curl_easy_setopt(easy_, CURLOPT_HTTPHEADER, nullptr);
  curl_slist_free_all(std::exchange(header_lines_, nullptr));
  // Exchanging, unlike assigning, also gives the bodies' memory back.
  std::exchange(request_, {});
  std::exchange(response_, {});
  attempts_ = 0;
  has_head_ = false;
  expected_body_ = 0;
  too_large_ = false;
  refusal_.clear();
  outcome_.reset();
}

std::unexpected<Error> Session::Failure(std::string_view cause) const {
  const std::string_view method = request_.method;
  return Fail("{}{} {}: {}", method.substr(0, 1), ToLower(method.substr(1)),
              Quote(endpoint_.server.Text() + request_.target), cause);
}

void Session::TakeHeaderLine(Response& response, bool& has_head, std::string_view line) {
  if (line.starts_with("HTTP/")) {
    // Interim answers and redirects come first, each with a head of its own.
    response = {.status =
                    static_cast<int>(ParseInt(line.substr(line.find(' ') + 1, 3)).value_or(0))};
  } else if (const size_t colon = line.find(':'); colon != std::string_view::npos) {
    response.headers.Add(line.substr(0, colon), Trim(line.substr(colon + 1)));
  } else if (line.empty()) {
    has_head = response.status >= 200;
  }
}

int Session::OnAttempt(void* self, char*, char*, int, int) {
  // libcurl sends any request again when a kept connection dies under it, but the first copy of a
  // change may have been carried out.
  auto& session = *static_cast<Session*>(self);
  const bool repeated = ++session.attempts_ > 1;
  return repeated && session.request_.method != "GET" ? CURL_PREREQFUNC_ABORT : CURL_PREREQFUNC_OK;
}

}  // namespace veltrane::http
