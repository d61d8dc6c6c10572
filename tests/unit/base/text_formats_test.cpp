/*
 * Checks the text codecs and parsers of the base library against literal input and output: base64,
 * quoting, home folder expansion, YAML and HCL. The YAML and HCL cases are written back as JSON,
 * which shows structure, key order and scalar types in one string. Refusals are matched by their
 * message. The path test alone changes process-wide state, the HOME variable, and puts it back.
 */
#include "base/base64.h"
#include "base/config/formats.h"
#include "base/environment.h"
#include "base/path.h"
#include "base/text.h"
#include "base/yaml.h"
#include "results.h"

namespace veltrane {
namespace {

using testing::HasSubstr;

TEST(Base64, RoundTripsAndReportsWhereItFails) {
  // One, two and three bytes need two, one and no padding signs; four bytes spill into a second
  // group.
  for (const std::string bytes : {"", "a", "ab", "abc", "\xff\xfe\xfd\xfc"}) {
    EXPECT_EQ(Must(DecodeBase64(EncodeBase64(bytes))), bytes);
  }
  // Line breaks are skipped even inside a group of four, leaving "YWI=".
  EXPECT_EQ(Must(DecodeBase64("YW\r\nI=\n")), "ab");
  // The number is an offset into the text. A stray character is reported where it stands, as 1 in
  // "a-bc"; the unpadded "YQ" at the start of its group, 0; "ab=" at its end, 3, where a second
  // sign is due; and "ab==cd==" at 4, the first byte after the padding.
  for (const auto& [text, at] : {std::pair{"a-bc", 1},
                                 {"abcd_", 4},
                                 {"YQ", 0},
                                 {"ab=", 3},
                                 {"ab=c", 2},
                                 {"ab==cd==", 4},
                                 {"====", 0}}) {
    EXPECT_EQ(ErrorOf(DecodeBase64(text)), fmt::format("illegal base64 data at input byte {}", at));
  }
}

TEST(Quote, KeepsTheTextOnOneLineForAnyReader) {
  // The bytes e2 a8 80 are those of U+2028 in another order and pass unchanged, so a match needs
  // the whole sequence.
  const struct {
    std::string_view text;
    std::string_view quoted;
  } cases[] = {
      {"a \"b\" \\ c\n\r\t\x1b\x7f", R"("a \"b\" \\ c\n\r\t\x1b\x7f")"},
      // The Unicode line ends, beside characters that share their first bytes.
      {"x\xe2\x80\xa8level=error\xe2\x80\xa9y\xc2\x85z", R"("x\u2028level=error\u2029y\u0085z")"},
      // U+00E9, U+2027, U+2030, U+0084 and U+00A0.
      {"\xc3\xa9 \xe2\x80\xa7 \xe2\x80\xb0 \xc2\x84 \xc2\xa0",
       "\"\xc3\xa9 \xe2\x80\xa7 \xe2\x80\xb0 \xc2\x84 \xc2\xa0\""},
      // Cut short, or no UTF-8 at all: bytes as they came.
      {"\xe2\x80", "\"\xe2\x80\""},
      {"\xc2", "\"\xc2\""},
      {"\xe2\xa8\x80", "\"\xe2\xa8\x80\""},
      {"", R"("")"},
  };
  for (const auto& [text, quoted] : cases) EXPECT_EQ(Quote(text), quoted) << text;
}

TEST(Path, ExpandsTheHomeFolder) {
  // Kept because the loop overwrites HOME, which other tests in this process may read.
  const std::string home = env::Get("HOME");
  // Each row is HOME, the path and the result. A lone "~" gives HOME as it is, slash included,
  // while "~/" starts a path that is also cleaned: ".." stops at the root, and an empty HOME
  // leaves "x" relative. Paths of other forms come back untouched, double slashes too.
  const std::string_view cases[][3] = {{"/home/ann/", "~", "/home/ann/"},
                                       {"/home/ann/", "~/", "/home/ann"},
                                       {"/h", "~/a/../b//c/", "/h/b/c"},
                                       {"/h", "~/../../x", "/x"},
                                       {"", "~/x", "x"},
                                       {"", "~/", ""},
                                       {"/h", "~ann/x", "~ann/x"},
                                       {"/h", "/tmp//x", "/tmp//x"}};
  for (const auto& [folder, path, expanded] : cases) {
    env::Set({{"HOME", std::string(folder)}});
    EXPECT_EQ(ExpandPath(path), expanded);
  }
  env::Set({{"HOME", home}});
}

TEST(Yaml, ResolvesAliasesAndKeepsOrTypesScalars) {
  // As text, 1.10 keeps its last zero; typed, it becomes the number 1.1. A plain ~ is null either
  // way, and the quoted '2' stays a string. In b, its own v wins over the merged one although the
  // merge comes later.
  constexpr std::string_view kText = "a: &a {v: 1.10, on: true, no: ~}\nb: {v: '2', <<: *a}";
  EXPECT_EQ(WriteJson(Must(ParseYaml(kText, Scalars::kText))),
            R"({"a":{"v":"1.10","on":"true","no":null},"b":{"v":"2","on":"true","no":null}})");
  EXPECT_EQ(WriteJson(Must(ParseYaml(kText, Scalars::kTyped))),
            R"({"a":{"v":1.1,"on":true,"no":null},"b":{"v":"2","on":true,"no":null}})");
}

TEST(Yaml, RefusesHostileInput) {
  // Each level names the one before three times, so forty short lines would expand to 3^39, about
  // 4 * 10^18, copies of a0.
  std::string exploding = "a0: &a0 [x]\n";
  for (int i = 1; i < 40; ++i)
    exploding += fmt::format("a{0}: &a{0} [*a{1}, *a{1}, *a{1}]\n", i, i - 1);
  const std::pair<std::string, std::string> cases[] = {{exploding, "excessive aliasing"},
                                                       {"a: &a [*a]", "contains itself"},
                                                       {std::string(100'000, '['), "yaml: "},
                                                       {",", "unexpected token"}};
  for (const auto& [text, message] : cases) {
    EXPECT_THAT(ErrorOf(ParseYamlStream(text, Scalars::kText)), HasSubstr(message));
  }
}

TEST(Hcl, ReadsAttributesBlocksAndComments) {
  // The block labelled "b" and the later attribute a land in one object, with the label as a key.
  // Scalars stay text, so 1.5 becomes "1.5". The <<- form strips the indentation the lines share,
  // which leaves two spaces before "second".
  EXPECT_EQ(
      WriteJson(Must(ParseHcl(R"(
    # one
    in-cluster { enabled = true } // two
    a "b" { c = ["x\"\u00e9", 1.5,] }
    a = { d: "#no comment", /* three */ }
    text = <<-END
      first
        second
      END
  )"))),
      R"({"in-cluster":{"enabled":"true"},"a":{"b":{"c":["x\"é","1.5"]},"d":"#no comment"},"text":"first\n  second\n"})");
  for (const char* text :
       {"a", "a = ", "a { b = 1", "a = \"x", "a = [1 2]", "/* open", "a = <<END\nx"}) {
    EXPECT_THAT(ErrorOf(ParseHcl(text)), HasSubstr("hcl: line")) << text;
  }
}

}  // namespace
}  // namespace veltrane
