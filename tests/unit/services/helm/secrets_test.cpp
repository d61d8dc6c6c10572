#include "services/helm/secrets.h"

#include <gtest/gtest.h>

namespace veltrane::helm {
namespace {

TEST(Secrets, MaskTheCallersPasswordsInEveryFormThatTheToolPrints) {
  const struct {
    Secrets secrets;
    std::string_view text;
    std::string_view masked;
  } cases[] = {
      // A raw "/", "?" or "#" ends an authority, so no pattern finds these; the tool repeats them.
      {Secrets{"https://deploy:Zm9v/YmFy+cXV4=@127.0.0.1:1/"},
       "Error: invalid chart URL format: https://deploy:Zm9v/YmFy+cXV4=@127.0.0.1:1/\n",
       "Error: invalid chart URL format: https://deploy:REDACTED@127.0.0.1:1/\n"},
      {Secrets{"http://u:a?b#c@h/x.tgz"}, "format: http://u:a?b#c@h/x.tgz",
       "format: http://u:REDACTED@h/x.tgz"},
      // What a user part may not hold, when the tool repeats the address that was given.
      {Secrets{"http://ann:pä ss\"w@h:1/c"},
       "Error: invalid chart URL format: http://ann:pä ss\"w@h:1/c\n",
       "Error: invalid chart URL format: http://ann:REDACTED@h:1/c\n"},
      // No scheme: the tool calls it a repository's path.
      {Secrets{"u:S27noscheme@127.0.0.1:1/"}, "got: u:S27noscheme@127.0.0.1:1/greeting.tgz",
       "got: u:REDACTED@127.0.0.1:1/greeting.tgz"},
      // Unescaped and escaped again as the tool writes an address, and unescaped alone.
      {Secrets{"http://u:p%2Fq%2b%21@h/x.tgz"},
       "failed to fetch http://u:p%2Fq+%21@h/x.tgz : 404 Not Found; p/q+!",
       "failed to fetch http://u:REDACTED@h/x.tgz : 404 Not Found; REDACTED"},
      {Secrets{"http://u:ä b@h/"}, "http://u:%C3%A4%20b@h/", "http://u:REDACTED@h/"},
      // In JSON, as the tool escapes it, and as others may write "/".
      {Secrets{"http://u:a&b<c>\"d\\e/f@h/"},
       R"({"url":"http://u:a\u0026b\u003cc\u003e\"d\\e/f@h/","u":"a\u0026b\u003cc\u003e\"d\\e\/f"})",
       R"({"url":"http://u:REDACTED@h/","u":"REDACTED"})"},
      // Cut by the tool's parser at ":", "/", "?" or "#", and each part printed apart: a part of
      // fewer than four characters only between ":" and "@".
      {Secrets{"http://bob:Kx9Q7:/Zw7P@127.0.0.1:1/404/"},
       "looks like \"http://bob:Kx9Q7:/Zw7P@127.0.0.1:1/404/\": Get "
       "\"http://bob:Kx9Q7/Zw7P@127.0.0.1:1/404/index.yaml\": lookup bob:Kx9Q7: no such host",
       "looks like \"http://bob:REDACTED@127.0.0.1:1/404/\": Get "
       "\"http://bob:REDACTED/REDACTED@127.0.0.1:1/404/index.yaml\": lookup bob:REDACTED: no such "
       "host"},
      {Secrets{"http://bob:Kx9Q7:?Zw7P@h/"}, "Get \"http://bob:Kx9Q7/index.yaml?Zw7P@h/\"",
       "Get \"http://bob:REDACTED/index.yaml?REDACTED@h/\""},
      {Secrets{"http://u:ab:/cdefg@h/"}, "Get \"http://u:ab/cdefg@h/\": lookup u:ab: no such host",
       "Get \"http://u:ab/REDACTED@h/\": lookup u:ab: no such host"},
      // No scheme, although "://" follows the user part.
      {Secrets{"bob:Kx9Q7://Zw7P@127.0.0.1:1/a.tgz"}, "got: bob:Kx9Q7://Zw7P@127.0.0.1:1/a.tgz",
       "got: bob:REDACTED@127.0.0.1:1/a.tgz"},
      // Given alone, and where it stands within other text.
      {Secrets({}, {"s3cret"}), "s3cret and xs3crety", "REDACTED and xREDACTEDy"},
      // "@" in the path after a whole authority is no part of the password.
      {Secrets{"https://u:pw12@h/a@b.tgz"}, "https://u:pw12@h/a@b.tgz pw12@h/a",
       "https://u:REDACTED@h/a@b.tgz REDACTED@h/a"},
      // A short password is masked only between ":" and "@", so that the rest stays whole; also
      // one that is short once unescaped.
      {Secrets{"http://u:%2F%2F@h/"}, "http://h/ http://u://@h/", "http://h/ http://u:REDACTED@h/"},
      {Secrets{"http://u:ab@h/"}, "ab cab http://u:ab@h/ x:ab@",
       "ab cab http://u:REDACTED@h/ x:REDACTED@"},
      // Two passwords that overlap become one mask.
      {Secrets({}, {"abcd", "cdef"}), "xabcdefx abcd", "xREDACTEDx REDACTED"},
      // Nothing to mask: no password, or a ":" after the path has begun.
      {Secrets{"oci://r/x", "local/greeting", "./a:b@c", "http://h/a:b@c", "http://u:@h/", "u@h"},
       "oci://r/x local/greeting ./a:b@c http://h/a:b@c b@c",
       "oci://r/x local/greeting ./a:b@c http://h/a:b@c b@c"},
      {Secrets{"http://u:p12345@h/"}, "", ""},
  };
  for (const auto& [secrets, text, masked] : cases) {
    EXPECT_EQ(secrets.Mask(std::string(text)), masked) << text;
  }
}

TEST(Secrets, MaskThePasswordOfAnyAddressThatHoldsOnlyWhatOneMay) {
  const struct {
    std::string_view text;
    std::string_view masked;
  } cases[] = {
      // As the tool words a repository it cannot reach, quoted and partly masked by itself.
      {"Error: looks like \"http://ann:Pa55-Secret@127.0.0.1:1/charts\" is not a valid chart "
       "repository or cannot be reached: Get \"http://ann:***@127.0.0.1:1/charts/index.yaml\": "
       "dial tcp 127.0.0.1:1: connect: connection refused\n",
       "Error: looks like \"http://ann:REDACTED@127.0.0.1:1/charts\" is not a valid chart "
       "repository or cannot be reached: Get "
       "\"http://ann:REDACTED@127.0.0.1:1/charts/index.yaml\": "
       "dial tcp 127.0.0.1:1: connect: connection refused\n"},
      // The repository list, where JSON escapes "&".
      {R"([{"name":"a","url":"http://ann:a\u0026b@h:1/c"},{"name":"b","url":"https://h/c"}])",
       R"([{"name":"a","url":"http://ann:REDACTED@h:1/c"},{"name":"b","url":"https://h/c"}])"},
      // Passwords that hold what a user part may: "@", ":", sub-delimiters, percent escapes.
      {"http://ann:p@ss@h/c oci://u:a:b@h:5000 x://u:a;b=c'(x)*+,!$~@h/ s3://u:p%40s%20s@h?q",
       "http://ann:REDACTED@h/c oci://u:REDACTED@h:5000 x://u:REDACTED@h/ s3://u:REDACTED@h?q"},
      // Nothing to mask: no password, an empty one, or an "@" after the authority.
      {"http://ann@h:1/c http://ann:@h/ http://h:80/a:b@c mail ann@h:1 https://h",
       "http://ann@h:1/c http://ann:@h/ http://h:80/a:b@c mail ann@h:1 https://h"},
      {"ends in http://ann:p@h", "ends in http://ann:REDACTED@h"},
      {"http://ann:p\\u00@h", "http://ann:p\\u00@h"},
  };
  for (const auto& [text, masked] : cases) {
    EXPECT_EQ(Secrets().Mask(std::string(text)), masked) << text;
  }
}

}  // namespace
}  // namespace veltrane::helm
