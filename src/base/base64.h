// Base64 in the standard alphabet, with padding (RFC 4648).
#pragma once

#include <string>
#include <string_view>

#include "base/result.h"

namespace veltrane {

std::string EncodeBase64(std::string_view bytes);

// Skips line breaks. Fails as Kubernetes does: "illegal base64 data at input byte N".
Result<std::string> DecodeBase64(std::string_view text);

}  // namespace veltrane
