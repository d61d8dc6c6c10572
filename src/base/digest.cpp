#include "base/digest.h"

#include <array>

#include <fmt/format.h>
#include <openssl/crypto.h>
#include <openssl/sha.h>

namespace veltrane {
namespace {

auto Sha256(std::string_view bytes) {
  std::array<unsigned char, SHA256_DIGEST_LENGTH> digest{};
  SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest.data());
  return digest;
}

}  // namespace

std::string Sha256Hex(std::string_view bytes) {
  return fmt::format("{:02x}", fmt::join(Sha256(bytes), ""));
}

bool SecretsEqual(std::string_view a, std::string_view b) {
  // Comparing digests hides the lengths as well.
  return CRYPTO_memcmp(Sha256(a).data(), Sha256(b).data(), SHA256_DIGEST_LENGTH) == 0;
}

}  // namespace veltrane
