// How a libcurl handle reaches an endpoint: its proxy, its TLS and its keep-alive. Private to the
// HTTP client.
#pragma once

#include <curl/curl.h>

#include "http/client/endpoint.h"

namespace veltrane::http {

// Whether libcurl's set-up of the process has succeeded. The first call, by whichever thread comes
// first, makes it; no handle may be made before, or after a failure. It is never undone, for a
// detached thread may still hold a handle while the process exits.
bool CurlReady();

// The server as libcurl is to see it in URLs. libcurl takes the name to ask for and to verify from
// the URL, so a server name goes there, and ApplyConnectionSettings diverts the connection to the
// real host.
Url Nominal(const Endpoint& endpoint);

// Sets every option that decides where `easy` connects and how. `connect_to` receives a list that
// the caller frees with curl_slist_free_all after the handle is done with.
void ApplyConnectionSettings(CURL* easy, const Endpoint& endpoint, curl_slist*& connect_to);

}  // namespace veltrane::http
