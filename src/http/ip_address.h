// IP addresses of both families.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

struct sockaddr;

namespace veltrane::http {

// An IPv4 address is held as its IPv6-mapped form, so the two spellings of it are equal.
class IpAddress {
 public:
  // Without brackets or port.
  static std::optional<IpAddress> Parse(std::string_view text);
  // The address of a socket's end, as getsockname or getpeername give it; nothing for another
  // family than IPv4 and IPv6.
  static std::optional<IpAddress> Of(const sockaddr& address);

  bool IsLoopback() const;

  // Whether the address lies in a block such as "10.0.0.0/8". False if `cidr` is not one.
  bool IsWithin(std::string_view cidr) const;

  bool operator==(const IpAddress&) const = default;

 private:
  std::array<uint8_t, 16> bytes_{};
};

}  // namespace veltrane::http
