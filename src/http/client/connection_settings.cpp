#include "http/client/connection_settings.h"

#include "base/environment.h"
#include "base/text.h"

namespace veltrane::http {
namespace {

constexpr long kConnectSeconds = 30;
constexpr long kKeepAliveSeconds = 30;

void SetBlob(CURL* easy, CURLoption option, const std::string& bytes) {
  curl_blob blob{const_cast<char*>(bytes.data()), bytes.size(), CURL_BLOB_NOCOPY};
  if (!bytes.empty()) curl_easy_setopt(easy, option, &blob);
}

}  // namespace

bool CurlReady() {
  static const bool kReady = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  return kReady;
}

Url Nominal(const Endpoint& endpoint) {
  Url url = endpoint.server;
  const std::string& name = endpoint.tls.server_name;
  if (url.scheme == "https" && !name.empty()) {
    url.host = name.contains(':') ? "[" + name + "]" : EscapeQueryText(name);
  }
  return url;
}

void ApplyConnectionSettings(CURL* easy, const Endpoint& endpoint, curl_slist*& connect_to) {
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1);
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, kConnectSeconds);
  curl_easy_setopt(easy, CURLOPT_TCP_KEEPALIVE, 1L);
  curl_easy_setopt(easy, CURLOPT_TCP_KEEPIDLE, kKeepAliveSeconds);
  curl_easy_setopt(easy, CURLOPT_TCP_KEEPINTVL, kKeepAliveSeconds);

  // Empty texts keep libcurl from looking at the real environment.
  curl_easy_setopt(easy, CURLOPT_PROXY, endpoint.proxy.c_str());
  curl_easy_setopt(easy, CURLOPT_NOPROXY, "");
  curl_easy_setopt(easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);

  const TlsSettings& tls = endpoint.tls;
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, tls.insecure ? 0L : 1L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, tls.insecure ? 0L : 2L);
  // A handle seldom connects twice, so tickets for resuming would only take room.
  curl_easy_setopt(easy, CURLOPT_SSL_SESSIONID_CACHE, 0L);
  if (!tls.authorities.empty() || tls.insecure) {
    curl_easy_setopt(easy, CURLOPT_CAINFO, nullptr);
    curl_easy_setopt(easy, CURLOPT_CAPATH, nullptr);
  } else if (const std::string roots = env::Get("SSL_CERT_FILE"); !roots.empty()) {
    curl_easy_setopt(easy, CURLOPT_CAINFO, roots.c_str());
  }
  SetBlob(easy, CURLOPT_CAINFO_BLOB, tls.authorities);
  SetBlob(easy, CURLOPT_SSLCERT_BLOB, tls.certificate);
  SetBlob(easy, CURLOPT_SSLKEY_BLOB, tls.key);
  if (!tls.server_name.empty()) {
    const Url& server = endpoint.server;
    const std::string diversion = fmt::format("::{}:{}", server.host, server.EffectivePort());
    connect_to = curl_slist_append(nullptr, diversion.c_str());
    curl_easy_setopt(easy, CURLOPT_CONNECT_TO, connect_to);
  }
}

}  // namespace veltrane::http
