/*
 * Checks how the host is cut out of an authority and whether that host is loopback. The port goes,
 * even an empty one, while case and brackets stay. User information, a path, a port that is no
 * number or a bare IPv6 address gives no host at all.
 */
#include "http/url.h"

#include "results.h"

namespace veltrane::http {
namespace {

TEST(Host, IsTakenFromAnAuthorityAndKnownForLoopback) {
  struct Case {
    std::string_view authority;
    std::optional<std::string_view> host;
    bool loopback;
  };
  for (const auto& [authority, host, loopback] : std::initializer_list<Case>{
           {"localhost:8080", "localhost", true},
           {"LocalHost", "LocalHost", true},
           {"127.3.2.1:", "127.3.2.1", true},
           {"[::1]:80", "[::1]", true},
           {"[::ffff:127.0.0.1]", "[::ffff:127.0.0.1]", true},
           {"localhost.", "localhost.", false},
           {"localhost.attacker.example:8080", "localhost.attacker.example", false},
           {"127.0.0.1.attacker.example", "127.0.0.1.attacker.example", false},
           {"128.0.0.1", "128.0.0.1", false},
           {"[::2]:1", "[::2]", false},
           {"[::]", "[::]", false},
           {"0.0.0.0", "0.0.0.0", false},
           {"::1", std::nullopt, false},
           {"[::1", std::nullopt, false},
           {"[::1]x", std::nullopt, false},
           {"localhost:80x", std::nullopt, false},
           {"attacker.example@localhost", std::nullopt, false},
           {"localhost/x", std::nullopt, false},
           {"", std::nullopt, false},
       }) {
    const auto found = HostOfAuthority(authority);
    EXPECT_EQ(found, host) << authority;
    // The left side guards the dereference, so an authority without a host counts as not loopback.
    // Names that merely begin with a loopback host must not pass.
    EXPECT_EQ(found && IsLoopbackHost(*found), loopback) << authority;
  }
}

}  // namespace
}  // namespace veltrane::http
