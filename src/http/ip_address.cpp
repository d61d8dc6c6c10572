/*
 * Turns text or a system socket address into sixteen bytes in network order and answers questions
 * about them. Parse and Of give an IPv4 address the same layout, ten zero bytes, two of 0xff and
 * then its own four, so the loopback and block tests and the defaulted comparison read one form.
 */
#include "http/ip_address.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstring>
#include <span>
#include <string>

#include "base/text.h"

namespace veltrane::http {

std::optional<IpAddress> IpAddress::Parse(std::string_view text) {
  const std::string spelled = (text.contains(':') ? "" : "::ffff:") + std::string(text);
  IpAddress address;
  // Without this check a bare hex group would pass: "12" would be read as the IPv6 address
  // ::ffff:12.
  if (!text.contains(':') && !text.contains('.')) return std::nullopt;
  if (inet_pton(AF_INET6, spelled.c_str(), address.bytes_.data()) != 1) return std::nullopt;
  return address;
}

std::optional<IpAddress> IpAddress::Of(const sockaddr& address) {
  IpAddress result;
  if (address.sa_family == AF_INET6) {
    std::memcpy(result.bytes_.data(), &reinterpret_cast<const sockaddr_in6&>(address).sin6_addr,
                16);
  } else if (address.sa_family == AF_INET) {
    result.bytes_[10] = result.bytes_[11] = 0xff;
    std::memcpy(&result.bytes_[12], &reinterpret_cast<const sockaddr_in&>(address).sin_addr, 4);
  } else {
    return std::nullopt;
  }
  return result;
}

bool IpAddress::IsLoopback() const {
  // 127.0.0.0/8 in its IPv6-mapped form, or ::1; compared in place, since every request asks.
  const auto zero = [](uint8_t byte) { return byte == 0; };
  const auto head = std::span(bytes_).first(10);
  if (std::ranges::all_of(head, zero) && bytes_[10] == 0xff && bytes_[11] == 0xff)
    return bytes_[12] == 127;
  return std::ranges::all_of(std::span(bytes_).first(15), zero) && bytes_[15] == 1;
}

bool IpAddress::IsWithin(std::string_view cidr) const {
  const size_t slash = cidr.find('/');
  if (slash == std::string_view::npos) return false;
  const auto network = Parse(cidr.substr(0, slash));
  const auto length = ParseInt(cidr.substr(slash + 1));
  const int mapped_prefix = cidr.contains(':') ? 0 : 96;
  if (!network || !length || *length < 0 || *length > 128 - mapped_prefix) return false;
  for (int bit = 0; bit < mapped_prefix + *length; ++bit) {
    // Bits run from the highest of each byte: bit 9 is 0x40 in byte 1.
    if (((bytes_[bit / 8] ^ network->bytes_[bit / 8]) & (0x80 >> (bit % 8))) != 0) return false;
  }
  return true;
}

}  // namespace veltrane::http
