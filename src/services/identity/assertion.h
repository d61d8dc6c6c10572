// The access proxy's signed word on who the caller is.
#pragma once

#include <string>

#include "base/context.h"
#include "base/json.h"

namespace veltrane::identity {

// Verifies a JSON Web Token and returns its claims. The key set is fetched from `jwks_uri` at every
// call, and fails beyond 1 MiB; the token's "kid" must name exactly one of its keys, an RSA or EC
// key that suits the token's algorithm. "exp", "nbf" and "iat" must hold now, without leeway.
Result<json::object> VerifyAssertion(const Context& context, const std::string& token,
                                     std::string_view jwks_uri);

}  // namespace veltrane::identity
