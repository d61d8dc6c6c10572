#include "http/client/raw_connection.h"

#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <array>
#include <string>

#include <curl/curl.h>

#include "base/text.h"
#include "http/client/connection_settings.h"

namespace veltrane::http {
namespace {

int OnProgress(void* context, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<const Context*>(context)->Done() ? 1 : 0;
}

}  // namespace

struct RawConnection::Handle {
  explicit Handle(Endpoint to) : endpoint(std::move(to)) {}
  ~Handle() {
    curl_easy_cleanup(easy);
    curl_slist_free_all(connect_to);
  }

  const Endpoint endpoint;  // libcurl holds on to its certificates
  CURL* easy = curl_easy_init();
  curl_slist* connect_to = nullptr;
  curl_socket_t socket = CURL_SOCKET_BAD;
  // What libcurl says of the last failure, for as long as the handle lives.
  std::array<char, CURL_ERROR_SIZE> error_text{};

  // Why the last call failed: libcurl's own words where it has some.
  std::string Cause(CURLcode code) const {
    return error_text[0] != 0 ? std::string(error_text.data()) : curl_easy_strerror(code);
  }
};

RawConnection::RawConnection(std::unique_ptr<Handle> handle) : handle_(std::move(handle)) {}
RawConnection::RawConnection(RawConnection&&) noexcept = default;
RawConnection& RawConnection::operator=(RawConnection&&) noexcept = default;
RawConnection::~RawConnection() = default;

Result<RawConnection> RawConnection::Open(const Context& context, const Endpoint& endpoint) {
  if (!CurlReady()) return Fail("cannot set up an HTTP connection");
  auto handle = std::make_unique<Handle>(endpoint);
  CURL* easy = handle->easy;
  if (easy == nullptr) return Fail("cannot set up an HTTP connection");

  Url nominal = Nominal(handle->endpoint);
  nominal.path.clear();
  const std::string url = nominal.Text();
  ApplyConnectionSettings(easy, handle->endpoint, handle->connect_to);
  curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
  curl_easy_setopt(easy, CURLOPT_CONNECT_ONLY, 1L);
  // What follows the connection is no request that a proxy could relay.
  curl_easy_setopt(easy, CURLOPT_HTTPPROXYTUNNEL, 1L);
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, handle->error_text.data());
  curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, OnProgress);
  curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &context);

  const CURLcode code = curl_easy_perform(easy);
  curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, nullptr);
  curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 1L);
  if (code != CURLE_OK) {
    const std::string cause =
        code == CURLE_ABORTED_BY_CALLBACK ? "context canceled" : handle->Cause(code);
    return Fail("Post {}: {}", Quote(endpoint.server.Text()), cause);
  }
  if (curl_easy_getinfo(easy, CURLINFO_ACTIVESOCKET, &handle->socket) != CURLE_OK ||
      handle->socket == CURL_SOCKET_BAD) {
    return Fail("Post {}: no connection", Quote(endpoint.server.Text()));
  }
  return RawConnection(std::move(handle));
}

int RawConnection::socket() const { return handle_->socket; }

Result<size_t> RawConnection::Send(std::span<const char> bytes) {
  size_t sent = 0;
  handle_->error_text[0] = 0;
  const CURLcode code = curl_easy_send(handle_->easy, bytes.data(), bytes.size(), &sent);
  if (code == CURLE_AGAIN) return 0;
  if (code != CURLE_OK) return Fail("cannot send: {}", handle_->Cause(code));
  return sent;
}

Result<std::optional<size_t>> RawConnection::Receive(std::span<char> buffer) {
  size_t received = 0;
  handle_->error_text[0] = 0;
  const CURLcode code = curl_easy_recv(handle_->easy, buffer.data(), buffer.size(), &received);
  if (code == CURLE_AGAIN) return std::nullopt;
  if (code != CURLE_OK) return Fail("cannot receive: {}", handle_->Cause(code));
  return received;
}

bool RawConnection::Backlogged() const {
  int unsent = 0;
  return ioctl(handle_->socket, SIOCOUTQNSD, &unsent) == 0 && unsent > 0;
}

void RawConnection::ResetOnClose() {
  const linger at_once{.l_onoff = 1, .l_linger = 0};
  setsockopt(handle_->socket, SOL_SOCKET, SO_LINGER, &at_once, sizeof at_once);
}

}  // namespace veltrane::http
