#include "http/client/session.h"

#include <sys/eventfd.h>

#include <algorithm>
#include <climits>

#include <openssl/ssl.h>

#include "base/raw_json.h"
#include "base/text.h"
#include "base/thread_cache.h"
#include "http/client/connection_settings.h"
#include "http/client/multiplexer.h"

namespace veltrane::http {
namespace {

constexpr long kMostRedirects = 10;
// A whole TLS record; much less where a thousand requests may be open, and quiet, at once.
constexpr long kReceiveBufferBytes = 16 * 1024;
constexpr long kLongLivedReceiveBufferBytes = 1500;
// A peer's word on the length of its answer is trusted with no more memory than this.
constexpr int64_t kMostReserved = 64 << 20;
// What a multiplexer's thread receives for a caller before it holds back. Ample, since libcurl 7.88
// may keep back the end of an HTTP/2 answer that ends while it is held back.
constexpr size_t kMostWaitingBytes = 1024 * 1024;

// Small, since every open watch holds one, but never smaller than the request's head: over TLS
// libcurl 7.88 stops sending a head that fills its buffer twice, and waits for ever.
long SendBufferBytes(const ClientRequest& request) {
  size_t bytes = request.target.size() + std::min<size_t>(request.body.size(), 64 * 1024);
  for (const auto& [name, value] : request.headers) bytes += name.size() + value.size() + 4;
  return std::max(16L * 1024, static_cast<long>(bytes));
}

bool IsControl(unsigned char c) { return (c < 0x20 && c != '\t') || c == 0x7f; }

void TakeHeaderLine(Response& response, bool& has_head, std::string_view line) {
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

}  // namespace

Result<std::unique_ptr<Session>> Session::Create(const Endpoint& endpoint) {
  if (!CurlReady()) return Fail("cannot set up an HTTP connection");
  std::unique_ptr<Session> session(new Session(endpoint));
  session->multi_ = curl_multi_init();
  if (session->multi_ == nullptr || session->easy_ == nullptr) {
    return Fail("cannot set up an HTTP connection");
  }
  session->ApplyEndpoint();
  return session;
}

Result<std::unique_ptr<Session>> Session::Create(std::shared_ptr<Multiplexer> multiplexer) {
  if (!CurlReady()) return Fail("cannot set up an HTTP connection");
  std::unique_ptr<Session> session(new Session(multiplexer->endpoint()));
  if (session->easy_ == nullptr) {
    return Fail("cannot set up an HTTP connection");
  }
  session->arrivals_ = std::make_unique<Arrivals>();
  session->arrivals_->multiplexer = std::move(multiplexer);
  session->arrivals_->signal = Descriptor(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  if (!session->arrivals_->signal) return FailSystem("eventfd", errno);
  session->ApplyEndpoint();
  Multiplexer::Prepare(session->easy_);
  return session;
}

Session::Session(Endpoint endpoint) : endpoint_(std::move(endpoint)), easy_(curl_easy_init()) {}

Session::~Session() {
  if (arrivals_) {
    arrivals_->multiplexer->Remove(easy_);
  } else {
    curl_multi_remove_handle(multi_, easy_);
  }
  curl_easy_cleanup(easy_);
  curl_multi_cleanup(multi_);
  curl_slist_free_all(header_lines_);
  curl_slist_free_all(connect_to_);
}

void Session::ApplyEndpoint() {
  curl_easy_setopt(easy_, CURLOPT_PREREQFUNCTION, OnAttempt);
  curl_easy_setopt(easy_, CURLOPT_PREREQDATA, this);
  curl_easy_setopt(easy_, CURLOPT_HEADERFUNCTION, OnHeaderLine);
  curl_easy_setopt(easy_, CURLOPT_HEADERDATA, this);
  curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, OnBody);
  curl_easy_setopt(easy_, CURLOPT_WRITEDATA, this);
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
  curl_easy_setopt(easy_, CURLOPT_HTTP_CONTENT_DECODING, UnpacksItself() ? 0L : 1L);
  curl_easy_setopt(easy_, CURLOPT_FOLLOWLOCATION, request_.follow_redirects ? 1L : 0L);
  if (arrivals_) {
    arrivals_->multiplexer->Add(easy_);
  } else if (const CURLMcode code = curl_multi_add_handle(multi_, easy_); code != CURLM_OK) {
    return Failure(curl_multi_strerror(code));
  }
  unsent_ = !arrivals_;
  return {};
}

Result<bool> Session::Advance(const Context& context) {
  if (outcome_ == CURLE_OK) return false;
  if (outcome_ == CURLE_ABORTED_BY_CALLBACK) return Failure("connection closed before an answer");
  if (outcome_ == CURLE_WRITE_ERROR && !unpacking_failure_.empty())
    return Failure(unpacking_failure_);
  if (outcome_ == CURLE_WRITE_ERROR && too_large_)
    return Failure(fmt::format("answer larger than {} bytes", request_.most_held));
  if (outcome_)
    return Failure(error_text_[0] != 0 ? error_text_.data() : curl_easy_strerror(*outcome_));
  if (arrivals_) return Receive(context);

  CURLMcode code = CURLM_OK;
  // Nothing can arrive for a request that has not been sent, so its first step sends it at once.
  // Nor is what TLS has already taken off the socket news to the socket: libcurl reads only so
  // much of a burst at a time, and may leave the rest decrypted and waiting, behind a socket that
  // stays quiet once the peer has sent everything.
  if (const bool unsent = std::exchange(unsent_, false); HasPendingTls(easy_)) {
    if (context.Done()) return Failure("context canceled");
  } else if (!unsent) {
    // libcurl's socket interface would let us wait on the context directly, but it costs every
    // open watch a table of 30 KB.
    if (!end_signal_) end_signal_ = TRY(context.EndSignal());
    curl_waitfd ended{.fd = end_signal_->get(), .events = CURL_WAIT_POLLIN};
    code = curl_multi_wait(multi_, &ended, 1, INT_MAX, nullptr);
    if (ended.revents != 0) return Failure("context canceled");
  }
  int running = 0;
  if (code == CURLM_OK) code = curl_multi_perform(multi_, &running);
  if (code != CURLM_OK) return Failure(curl_multi_strerror(code));

  int queued = 0;
  if (const CURLMsg* message = curl_multi_info_read(multi_, &queued)) {
    outcome_ = message->data.result;
    if (outcome_ == CURLE_OK && inflater_) {
      const auto unpacked = inflater_->Finish(response_.body, request_.most_held);
      if (!unpacked) unpacking_failure_ = unpacked.error().message;
      if (unpacked && !*unpacked) too_large_ = true;
      if (!unpacked.value_or(false)) outcome_ = CURLE_WRITE_ERROR;
    }
  }
  return true;
}

Result<bool> Session::Receive(const Context& context) {
  Arrivals& arrivals = *arrivals_;
  if (const Status waited = context.Wait(arrivals.signal.get(), POLLIN); !waited) {
    return Failure(waited.error().message);
  }
  eventfd_t news = 0;
  eventfd_read(arrivals.signal.get(), &news);
  bool resume = false;
  {
    const std::lock_guard lock(arrivals.mutex);
    if (arrivals.has_head && !has_head_) {
      response_ = std::move(arrivals.head);
      has_head_ = true;
    }
    if (response_.body.empty()) {
      response_.body.swap(arrivals.body);
    } else {
      response_.body.append(arrivals.body);
      std::exchange(arrivals.body, {});
    }
    resume = std::exchange(arrivals.paused, false);
    outcome_ = arrivals.outcome;
  }
  if (resume) arrivals.multiplexer->Resume(easy_);
  return true;
}

void Session::Tell(Arrivals& arrivals) { eventfd_write(arrivals.signal.get(), 1); }

void Session::OnDone(CURL* easy, CURLcode outcome) {
  Session* session = nullptr;
  curl_easy_getinfo(easy, CURLINFO_PRIVATE, &session);
  Arrivals& arrivals = *session->arrivals_;
  const std::lock_guard lock(arrivals.mutex);
  arrivals.outcome = outcome;
  Tell(arrivals);
}

bool HasPendingTls(CURL* easy) {
  curl_tlssessioninfo* tls = nullptr;
  return curl_easy_getinfo(easy, CURLINFO_TLS_SSL_PTR, &tls) == CURLE_OK &&
         tls->backend == CURLSSLBACKEND_OPENSSL && tls->internals != nullptr &&
         SSL_pending(static_cast<SSL*>(tls->internals)) > 0;
}

void Session::Rest() {
  response_.body.shrink_to_fit();
  // A shared connection's buffers are its thread's to give back.
  curl_tlssessioninfo* tls = nullptr;
  if (!arrivals_ && curl_easy_getinfo(easy_, CURLINFO_TLS_SSL_PTR, &tls) == CURLE_OK &&
      tls->backend == CURLSSLBACKEND_OPENSSL && tls->internals != nullptr) {
    SSL_free_buffers(static_cast<SSL*>(tls->internals));
  }
  ReleaseThreadCache();
}

bool Session::Recycle() {
  if (arrivals_ || outcome_ != CURLE_OK) return false;
  curl_multi_remove_handle(multi_, easy_);
  curl_easy_setopt(easy_, CURLOPT_HTTPHEADER, nullptr);
  curl_slist_free_all(std::exchange(header_lines_, nullptr));
  // Exchanging, unlike assigning, also gives the bodies' memory back.
  std::exchange(request_, {});
  std::exchange(response_, {});
  end_signal_.reset();
  attempts_ = 0;
  has_head_ = false;
  expected_body_ = 0;
  inflater_.reset();
  unpacking_failure_.clear();
  too_large_ = false;
  outcome_.reset();
  return true;
}

std::unexpected<Error> Session::Failure(std::string_view cause) const {
  const std::string_view method = request_.method;
  return Fail("{}{} {}: {}", method.substr(0, 1), ToLower(method.substr(1)),
              Quote(endpoint_.server.Text() + request_.target), cause);
}

int Session::OnAttempt(void* self, char*, char*, int, int) {
  // libcurl sends any request again when a kept connection dies under it, but the first copy of a
  // change may have been carried out.
  auto& session = *static_cast<Session*>(self);
  const bool repeated = ++session.attempts_ > 1;
  return repeated && session.request_.method != "GET" ? CURL_PREREQFUNC_ABORT : CURL_PREREQFUNC_OK;
}

bool Session::UnpacksItself() const {
  // Where the body is read whole, into room made for it at once. A stream's few bytes at a time
  // are left to libcurl.
  return request_.accept_gzip && !request_.long_lived && !arrivals_;
}

void Session::MakeRoomForBody() {
  // Room for the whole body at once, with the padding that a scan of it needs, but never more
  // than the request would hold.
  // The length of an encoded answer is that of its compressed bytes, so the one expected counts.
  const bool encoded = !response_.headers.Get("Content-Encoding").empty();
  const int64_t length =
      encoded ? 0 : ParseInt(response_.headers.Get("Content-Length")).value_or(0);
  const int64_t room = length > 0 ? length : static_cast<int64_t>(expected_body_);
  if (!has_head_ || request_.long_lived || room <= 0) return;
  const size_t most = std::min<size_t>(kMostReserved, request_.most_held);
  response_.body.reserve(std::min(static_cast<size_t>(room), most) + kScanPadding);
}

size_t Session::OnHeaderLine(char* data, size_t, size_t size, void* self) {
  auto& session = *static_cast<Session*>(self);
  const std::string_view line = Trim({data, size});
  if (session.arrivals_) {
    Arrivals& arrivals = *session.arrivals_;
    const std::lock_guard lock(arrivals.mutex);
    if (!arrivals.has_head) TakeHeaderLine(arrivals.head, arrivals.has_head, line);
    if (arrivals.has_head) Tell(arrivals);
  } else {
    TakeHeaderLine(session.response_, session.has_head_, line);
    if (line.empty() && session.has_head_ && session.UnpacksItself()) {
      auto inflater = Inflater::For(session.response_.headers.Get("Content-Encoding"));
      if (!inflater) {
        session.unpacking_failure_ = inflater.error().message;
        return 0;  // which ends the transfer
      }
      session.inflater_ = *std::move(inflater);
    }
    if (line.empty()) session.MakeRoomForBody();
  }
  return size;
}

size_t Session::OnBody(char* data, size_t, size_t size, void* self) {
  auto& session = *static_cast<Session*>(self);
  if (session.arrivals_) {
    Arrivals& arrivals = *session.arrivals_;
    const std::lock_guard lock(arrivals.mutex);
    if (arrivals.body.size() >= kMostWaitingBytes) {
      // libcurl hands the same bytes over again once the caller has taken the rest.
      arrivals.paused = true;
      return CURL_WRITEFUNC_PAUSE;
    }
    arrivals.body.append(data, size);
    arrivals.multiplexer->NoteArrival();
    Tell(arrivals);
  } else {
    std::string& body = session.response_.body;
    if (session.inflater_) {
      const auto unpacked =
          session.inflater_->Write({data, size}, body, session.request_.most_held);
      if (!unpacked) session.unpacking_failure_ = unpacked.error().message;
      if (unpacked && !*unpacked) session.too_large_ = true;
      return unpacked.value_or(false) ? size : 0;
    }
    // Counted as it arrives, inflated: a small compressed answer can unpack to any size.
    if (body.size() + size > session.request_.most_held) {
      session.too_large_ = true;
      return 0;  // which ends the transfer
    }
    body.append(data, size);
  }
  return size;
}

}  // namespace veltrane::http
