#include "base/record_json.h"
#include "results.h"

namespace veltrane {
namespace {

struct Inner {
  std::string name;

  static constexpr auto kRecord = Record("Inner", Field(&Inner::name, "Name", "name").Required());
};

struct Outer {
  int32_t count = 0;
  std::string revision;
  Inner inner;
  std::optional<std::vector<Inner>> list;

  static constexpr auto kRecord = Record("Outer",
      Field(&Outer::count, "Count", "count").Required(),
      Field(&Outer::revision, "Revision", "revision").Numeric().OmitEmpty(),
      Field(&Outer::inner, "Inner", "inner"),
      Field(&Outer::list, "List", "list").Required());
};

TEST(Record, ReportsEveryBrokenRuleButNoneInsideLists) {
  EXPECT_EQ(
      ErrorOf(Validate(Outer{.revision = "2."})),
      "Key: 'Outer.Count' Error:Field validation for 'Count' failed on the 'required' tag\n"
      "Key: 'Outer.Revision' Error:Field validation for 'Revision' failed on the 'numeric' tag\n"
      "Key: 'Outer.Inner.Name' Error:Field validation for 'Name' failed on the 'required' tag\n"
      "Key: 'Outer.List' Error:Field validation for 'List' failed on the 'required' tag");
  EXPECT_TRUE(Validate(Outer{1, "-2.5", {"a"}, std::vector<Inner>(1)}));
}

TEST(Record, PrefersTheExactKey) {
  const auto outer = Must(Decode<Outer>(R"({"count":1,"COUNT":2,"INNER":{"Name":"a"},"list":[]})"));
  EXPECT_EQ(ToRawJson(outer).text, R"({"count":1,"inner":{"name":"a"},"list":[]})");
}

TEST(Record, RefusesWhatDoesNotFit) {
  for (const char* text : {R"({"count":2147483648})", R"({"count":1.0})", R"({"count":"1"})",
                           R"({"inner":[]})", R"({"list":[null]})", R"({"list":[{"name":1}]})"}) {
    EXPECT_FALSE(Decode<Outer>(text)) << text;
  }
}

}  // namespace
}  // namespace veltrane
