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

// Runs the checks of `group`. Behind an access proxy this also replaces the request's identity
// headers by what the proxy vouches for.
Verdict CheckAccess(Group group, Call& call);

}  // namespace veltrane::api
