#include "http/client/direct_session.h"

#include <climits>

#include <openssl/ssl.h>

#include "base/raw_json.h"
#include "base/text.h"
#include "http/client/connection_settings.h"

namespace veltrane::http {
namespace {

// A peer's word on the length of its answer is trusted with no more memory than this.
constexpr int64_t kMostReserved = 64 << 20;

}  // namespace

Result<std::unique_ptr<DirectSession>> DirectSession::Create(const Endpoint& endpoint) {
  if (!CurlReady()) return Fail("cannot set up an HTTP connection");
  std::unique_ptr<DirectSession> session(new DirectSession(endpoint));
  session->multi_ = curl_multi_init();
  if (session->multi_ == nullptr || session->easy() == nullptr) {
    return Fail("cannot set up an HTTP connection");
  }
  session->ApplyEndpoint();
  curl_easy_setopt(session->easy(), CURLOPT_HEADERFUNCTION, OnHeaderLine);
  curl_easy_setopt(session->easy(), CURLOPT_HEADERDATA, session.get());
  curl_easy_setopt(session->easy(), CURLOPT_WRITEFUNCTION, OnBody);
  curl_easy_setopt(session->easy(), CURLOPT_WRITEDATA, session.get());
  return session;
}

DirectSession::~DirectSession() {
  curl_multi_remove_handle(multi_, easy());
  curl_multi_cleanup(multi_);
}

Status DirectSession::Submit() {
  curl_easy_setopt(easy(), CURLOPT_HTTP_CONTENT_DECODING, UnpacksItself() ? 0L : 1L);
  if (const CURLMcode code = curl_multi_add_handle(multi_, easy()); code != CURLM_OK) {
    return Failure(curl_multi_strerror(code));
  }
  unsent_ = true;
  return {};
}

Result<bool> DirectSession::Receive(const Context& context) {
  CURLMcode code = CURLM_OK;
  // Nothing can arrive for a request that has not been sent, so its first step sends it at once.
  // Nor is what TLS has already taken off the socket news to the socket: libcurl reads only so
  // much of a burst at a time, and may leave the rest decrypted and waiting, behind a socket that
  // stays quiet once the peer has sent everything.
  if (const bool unsent = std::exchange(unsent_, false); HasPendingTls(easy())) {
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
      const auto unpacked = inflater_->Finish(response_.body, most_held());
      if (!unpacked) refusal_ = unpacked.error().message;
      if (unpacked && !*unpacked) too_large_ = true;
      if (!unpacked.value_or(false)) outcome_ = CURLE_WRITE_ERROR;
    }
  }
  return true;
}

void DirectSession::FreeBuffers() {
  curl_tlssessioninfo* tls = nullptr;
  if (curl_easy_getinfo(easy(), CURLINFO_TLS_SSL_PTR, &tls) == CURLE_OK &&
      tls->backend == CURLSSLBACKEND_OPENSSL && tls->internals != nullptr) {
    SSL_free_buffers(static_cast<SSL*>(tls->internals));
  }
}

bool DirectSession::Recycle() {
  if (outcome_ != CURLE_OK) return false;
  curl_multi_remove_handle(multi_, easy());
  Forget();
  end_signal_.reset();
  inflater_.reset();
  return true;
}

bool DirectSession::UnpacksItself() const { return request().accept_gzip && !request().long_lived; }

void DirectSession::MakeRoomForBody() {
  // Room for the whole body at once, with the padding that a scan of it needs, but never more
  // than the request would hold.
  // The length of an encoded answer is that of its compressed bytes, so the one expected counts.
  const bool encoded = !response_.headers.Get("Content-Encoding").empty();
  const int64_t length =
      encoded ? 0 : ParseInt(response_.headers.Get("Content-Length")).value_or(0);
  const int64_t room = length > 0 ? length : static_cast<int64_t>(expected_body_);
  if (!has_head_ || request().long_lived || room <= 0) return;
  const size_t most = std::min<size_t>(kMostReserved, most_held());
  response_.body.reserve(std::min(static_cast<size_t>(room), most) + kScanPadding);
}

size_t DirectSession::OnHeaderLine(char* data, size_t, size_t size, void* self) {
  auto& session = *static_cast<DirectSession*>(self);
  const std::string_view line = Trim({data, size});
  TakeHeaderLine(session.response_, session.has_head_, line);
  if (line.empty() && session.has_head_ && session.UnpacksItself()) {
    auto inflater = Inflater::For(session.response_.headers.Get("Content-Encoding"));
    if (!inflater) {
      session.refusal_ = inflater.error().message;
      return 0;  // which ends the transfer
    }
    session.inflater_ = *std::move(inflater);
  }
  if (line.empty()) session.MakeRoomForBody();
  return size;
}

size_t DirectSession::OnBody(char* data, size_t, size_t size, void* self) {
  auto& session = *static_cast<DirectSession*>(self);
  std::string& body = session.response_.body;
  if (session.inflater_) {
    const auto unpacked = session.inflater_->Write({data, size}, body, session.most_held());
    if (!unpacked) session.refusal_ = unpacked.error().message;
    if (unpacked && !*unpacked) session.too_large_ = true;
    return unpacked.value_or(false) ? size : 0;
  }
  // Counted as it arrives, inflated: a small compressed answer can unpack to any size.
  if (body.size() + size > session.most_held()) {
    session.too_large_ = true;
    return 0;  // which ends the transfer
  }
  body.append(data, size);
  return size;
}

}  // namespace veltrane::http
