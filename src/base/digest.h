// Cryptographic digests.
#pragma once

#include <string>
#include <string_view>

namespace veltrane {

// The SHA-256 of `bytes` as 64 hexadecimal digits.
std::string Sha256Hex(std::string_view bytes);

// Whether two secrets are equal, in a time that does not tell where they differ.
bool SecretsEqual(std::string_view a, std::string_view b);

}  // namespace veltrane
