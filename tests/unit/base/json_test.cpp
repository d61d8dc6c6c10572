/*
 * Checks JSON both as parsed trees and as raw text. Trees are written back, held to a budget while
 * they are parsed, and read through JsonView; RawObject finds members within the text, so that
 * they can be cut out or listed as they stand.
 */
#include "base/json.h"

#include "base/raw_json.h"
#include "results.h"

namespace veltrane {
namespace {

TEST(Json, SurvivesBeingReadAndWritten) {
  // The texts must come back byte for byte, so they are in the writer's own form, without spaces.
  // The integers are the limits of signed and unsigned 64 bits and 2^53 + 1, which a double would
  // turn into 9007199254740992.
  for (const std::string_view text : {
           R"({"z":1,"a":[true,null,"é"],"m":{}})",
           "[0.5,0.1,0.30000000000000004,1.7976931348623157e+308,123456.789012345,-2.5e-09]",
           "[9223372036854775807,-9223372036854775808,18446744073709551615,9007199254740993]",
       }) {
    EXPECT_EQ(WriteJson(Must(ParseJson(text))), text);
  }
}

TEST(Json, WritesOnlyWhatIsSafe) {
  EXPECT_EQ(WriteJson(json::value("<a>&\"\\\n\x01\xff\xe2\x82")),
            R"("\u003ca\u003e\u0026\"\\\n\u0001\ufffd\ufffd\ufffd")");
}

TEST(Json, RefusesWhatIsNotOneValue) {
  // 1e999 is too large for a double. The million open brackets must end in an error, not in a
  // stack used up by recursion.
  for (const std::string& text : {std::string(), std::string("{} x"), std::string("{\"a\":"),
                                  std::string("1e999"), std::string(1'000'000, '[')}) {
    EXPECT_FALSE(ParseJson(text)) << text.substr(0, 20);
  }
  EXPECT_EQ(WriteJson(Must(ParseFirstJson(" {} x"))), "{}");
}

TEST(JsonBudget, TakesObjectsAndRefusesTreesFarLargerThanTheirText) {
  std::string labels = R"({"metadata":{"labels":{)";
  for (int number = 0; labels.size() < (1 << 20); ++number)
    labels += fmt::format(R"("l{}":"{}",)", number, std::string(90, 'v'));
  // Turns the comma after the last label into the brace that closes "labels"; the next two close
  // "metadata" and the object.
  labels.back() = '}';
  labels += "}}";
  JsonBudget roomy(BodyBudget(labels.size()));
  EXPECT_EQ(WriteJson(Must(ParseJson(labels, roomy))), labels);
  EXPECT_FALSE(roomy.exceeded());

  // One value every two bytes, which a tree holds in sixteen.
  std::string zeros = "[0";
  while (zeros.size() < (1 << 20)) zeros += ",0";
  zeros += "]";
  JsonBudget tight(BodyBudget(zeros.size()));
  EXPECT_EQ(ErrorOf(ParseFirstJson(zeros, tight)), "JSON text too large to parse");
  EXPECT_TRUE(tight.exceeded());
  EXPECT_LE(tight.peak(), BodyBudget(zeros.size()));
  // What the refused parse held has been given back.
  EXPECT_TRUE(tight.Charge(BodyBudget(zeros.size())));
}

TEST(JsonView, ReadsWrongShapesAsEmpty) {
  const auto value = Must(ParseJson(R"({"a":5,"b":[{"c":"x"},7],"d":1.5})"));
  const JsonView view = value;
  EXPECT_EQ(view["b"].Items()[0]["c"].Text(), "x");
  EXPECT_EQ(view["b"].Items()[1]["c"].Text(), "");
  EXPECT_TRUE(view["a"]["b"]["c"].Items().empty());
  EXPECT_EQ(view["a"].Int(), 5);
  // A number with a fraction reads as 0; it is not cut down to 1.
  EXPECT_EQ(view["d"].Int(), 0);
}

TEST(RawJson, FindsAndErasesMembers) {
  // "kind" is erased as the first, middle, last and only member, while the one nested in "a"
  // stays. The second case shows what happens to spaces: those around the members go, those within
  // a member stay.
  const std::pair<std::string, std::string> cases[] = {
      {R"({"kind":"T","a":{"kind":[1,"}"]},"b":[],"c":-1})",
       R"({"a":{"kind":[1,"}"]},"b":[],"c":-1})"},
      {" {\n \"a\\\"\" : [ 1 ] ,\n \"kind\" : null , \"b\" : { } \n}\n",
       R"({"a\"" : [ 1 ],"b" : { }})"},
      {R"({"a":"x,","b":{"c":{}},"kind":{}})", R"({"a":"x,","b":{"c":{}}})"},
      {R"({"kind":"T"})", "{}"},
      {"{}", "{}"},
  };
  // Copies each pair, because EraseMembers changes the text in place.
  for (auto [text, expected] : cases) {
    EraseMembers(text, Must(RawObject::Scan(text)), {"kind"});
    EXPECT_EQ(text, expected);
  }

  // The scan's members point into this string, so it has to outlive the object.
  const std::string lists = R"({"full":[{"a":[]} , [[]],"x", 1,{}],"empty":[]})";
  const auto object = Must(RawObject::Scan(lists));
  EXPECT_THAT(Must(object.Items("full")),
              testing::ElementsAre(R"({"a":[]})", "[[]]", R"("x")", "1", "{}"));
  EXPECT_TRUE(Must(object.Items("empty")).empty());
}

TEST(RawJson, RefusesBrokenText) {
  // Some of these have balanced brackets, such as {"a":nonsense}: Scan also checks the outermost
  // members' form and plain values.
  for (const std::string text : {"", "null", "[]", "<html>", R"({"a":[1,2})", R"({"a":{"b":1})",
                                 R"({"a":"x)", R"({"a":1}{"b":2})", R"({"a" 1})", R"({"a":})",
                                 R"({"a":nonsense})", R"({"a":1,})", R"({"a":[})"}) {
    EXPECT_FALSE(RawObject::Scan(text)) << text;
  }
}

}  // namespace
}  // namespace veltrane
