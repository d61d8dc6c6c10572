/*
 * Runs two small nested records through validation, decoding and writing, with the field
 * descriptions in kRecord steering all three. Outer holds one Inner directly and a list of them
 * behind an optional, and several cases turn on how those two differ. Failures are compared as
 * whole messages, so their wording, order and field names are part of what is held fixed.
 */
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
  // Zero, an empty string and an unset optional each fail Required, and "2." fails Numeric for
  // want of a digit after the point. The failures arrive together in field order, one to a line.
  EXPECT_EQ(
      ErrorOf(Validate(Outer{.revision = "2."})),
      "Key: 'Outer.Count' Error:Field validation for 'Count' failed on the 'required' tag\n"
      "Key: 'Outer.Revision' Error:Field validation for 'Revision' failed on the 'numeric' tag\n"
      "Key: 'Outer.Inner.Name' Error:Field validation for 'Name' failed on the 'required' tag\n"
      "Key: 'Outer.List' Error:Field validation for 'List' failed on the 'required' tag");
  // The one list item has an empty name and still passes: Inner's rules apply to the direct member
  // but not to list items.
  EXPECT_TRUE(Validate(Outer{1, "-2.5", {"a"}, std::vector<Inner>(1)}));
}

TEST(Record, PrefersTheExactKey) {
  // "count" beats "COUNT" even though the latter comes second, while "INNER" finds its field
  // because no exact key is present. Writing uses the declared keys and drops the empty revision.
  const auto outer = Must(Decode<Outer>(R"({"count":1,"COUNT":2,"INNER":{"Name":"a"},"list":[]})"));
  EXPECT_EQ(ToRawJson(outer).text, R"({"count":1,"inner":{"name":"a"},"list":[]})");
}

TEST(Record, RefusesWhatDoesNotFit) {
  // 2147483648 is one more than an int32 holds, and 1.0 is refused although its value is whole.
  for (const char* text : {R"({"count":2147483648})", R"({"count":1.0})", R"({"count":"1"})",
                           R"({"inner":[]})", R"({"list":[null]})", R"({"list":[{"name":1}]})"}) {
    EXPECT_FALSE(Decode<Outer>(text)) << text;
  }
}

TEST(Record, NamesTheKindAndTheFieldOfWhatDoesNotFitButNeverItsValue) {
  // The innermost key is the one reported, so a bad name inside inner gives "name"; a list item
  // has no key and gives "list".
  const struct {
    std::string_view text;
    std::string_view error;
  } cases[] = {
      {R"({"revision":98765432123})",
       R"(json: cannot read number as a string in field "revision")"},
      {R"({"revision":-1.5e300})", R"(json: cannot read number as a string in field "revision")"},
      {R"({"count":"s3cret"})", R"(json: cannot read string as an int32 in field "count")"},
      {R"({"count":98765432123})", R"(json: cannot read number as an int32 in field "count")"},
      {R"({"count":true})", R"(json: cannot read bool as an int32 in field "count")"},
      {R"({"inner":{"name":["s3cret"]}})",
       R"(json: cannot read array as a string in field "name")"},
      {R"({"inner":{"name":{"s3cret":1}}})",
       R"(json: cannot read object as a string in field "name")"},
      {R"({"list":["s3cret"]})", R"(json: cannot read string as an object in field "list")"},
      {R"({"list":[null]})", R"(json: cannot read null as a list item in field "list")"},
      {R"({"inner":98765432123})", R"(json: cannot read number as an object in field "inner")"},
  };
  for (const auto& [text, error] : cases) EXPECT_EQ(ErrorOf(Decode<Outer>(text)), error) << text;
}

}  // namespace
}  // namespace veltrane
