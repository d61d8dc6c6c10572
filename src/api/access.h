// The checks that stand before a handler: the API token, the access proxy's word on who is
// calling, and the user list.
#pragma once

#include "api/route.h"

namespace veltrane::api {

inline constexpr std::string_view kTokenHeader = "X-Token";
inline constexpr std::string_view kTokenParameter = "token";
inline constexpr std::string_view kAssertionHeader = "X-Pomerium-Jwt-Assertion";

// Success lets the request pass. Otherwise it holds the refusal, which has been logged.
using Verdict = std::expected<void, http::Response>;

// Runs every check before a handler, in this order: the body's announced length; outside web mode
// the site of the page that sent the request; then the checks of `group`. Behind an access proxy
// this also replaces the request's identity headers by what the proxy vouches for.
//
// Outside web mode the server acts with the user's own credentials, so a page of another site that
// the user's browser opens must not drive it, nor a page that one of its own port forwards served
// from a pod. A request whose "Origin" is an http or https origin is refused unless that origin's
// host is a loopback name or the host of its "Host" header; a loopback origin is refused too when
// its port is one that a forward of this server has listened on since it started. One with
// another scheme (a desktop window's own page) passes; "null", which any page can send from a
// sandboxed frame, is refused. One without "Origin" passes unless the browser marks it as sent by
// a page of another site or of another port of the same ("Sec-Fetch-Site: cross-site" or
// "same-site"): then only a top-level navigation to a route of Group::kRoot passes. On a
// connection that arrived at a loopback address, or whose local address cannot be read, a "Host"
// that names anything but a loopback name is refused too, whatever address the server listens on:
// that is a name rebound to 127.0.0.1. In web mode the access proxy is the gate.
Verdict CheckAccess(Group group, Call& call);

// Refuses with 413 a request that announces a body larger than kMostBody, or whose body was found
// larger while it was read, or too costly to parse and bind (Call::body_too_large).
Verdict CheckBodyLength(const Call& call);

}  // namespace veltrane::api
