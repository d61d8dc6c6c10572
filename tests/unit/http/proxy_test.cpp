/*
 * Checks which proxy a URL gets: its scheme picks the first setting for http and the second for
 * https, and a host that matches the list in the third gets an empty string.
 */
#include "http/client/proxy.h"

#include "results.h"

namespace veltrane::http {
namespace {

TEST(Proxy, IsChosenPerConnection) {
  const ProxySettings settings{
      "plain:3128", "https://secure",
      "Example.com, "
      ".sub.org,*.star.org,,10.0.0.0/9,1.2.3.4,port.net:8443,fd00::/16,[2001:db8::1]:443"};
  EXPECT_EQ(settings.For(Must(Url::Parse("http://a"))), "http://plain:3128");
  for (const std::string host : {"notexample.com", "sub.org", "star.org", "10.128.0.1", "11.2.3.4",
                                 "port.net", "[fe00::1]", "[2001:db8::1]:444"}) {
    EXPECT_EQ(settings.For(Must(Url::Parse("https://" + host))), "https://secure") << host;
  }
  for (const std::string host :
       {"localhost", "127.9.9.9", "[::1]", "example.com", "a.EXAMPLE.com:6443", "a.sub.org",
        "a.star.org", "10.127.0.1", "1.2.3.4", "port.net:8443", "[fd00::7]", "[2001:db8::1]"}) {
    EXPECT_EQ(settings.For(Must(Url::Parse("https://" + host))), "") << host;
  }
  EXPECT_EQ((ProxySettings{"a", "a", "*"}.For(Must(Url::Parse("https://b")))), "");
}

}  // namespace
}  // namespace veltrane::http
