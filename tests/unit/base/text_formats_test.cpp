#include "base/base64.h"
#include "base/config/formats.h"
#include "base/environment.h"
#include "base/path.h"
#include "base/yaml.h"
#include "results.h"

namespace veltrane {
namespace {

using testing::HasSubstr;

TEST(Base64, RoundTripsAndReportsWhereItFails) {
  for (const std::string bytes : {"", "a", "ab", "abc", "\xff\xfe\xfd\xfc"}) {
    EXPECT_EQ(Must(DecodeBase64(EncodeBase64(bytes))), bytes);
  }
  EXPECT_EQ(Must(DecodeBase64("YW\r\nI=\n")), "ab");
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

TEST(Path, ExpandsTheHomeFolder) {
  const std::string home = env::Get("HOME");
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
  constexpr std::string_view kText = "a: &a {v: 1.10, on: true, no: ~}\nb: {v: '2', <<: *a}";
  EXPECT_EQ(WriteJson(Must(ParseYaml(kText, Scalars::kText))),
            R"({"a":{"v":"1.10","on":"true","no":null},"b":{"v":"2","on":"true","no":null}})");
  EXPECT_EQ(WriteJson(Must(ParseYaml(kText, Scalars::kTyped))),
            R"({"a":{"v":1.1,"on":true,"no":null},"b":{"v":"2","on":true,"no":null}})");
}

TEST(Yaml, RefusesHostileInput) {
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
