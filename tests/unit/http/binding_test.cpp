/*
 * Binds query strings and JSON bodies to records and checks the values or the message that result.
 * Wider extends Common by inheritance and by adding to its kRecord, so that both sets of fields
 * are read from one query. Listed and Wide serve the JSON side, where short text grows into much
 * larger records and must be stopped by the budget.
 */
#include "http/binding.h"

#include "results.h"

namespace veltrane::http {
namespace {

struct Common {
  std::string name;
  bool table = false;

  static constexpr auto kRecord = Record("Common",
      Field(&Common::name, "Name", "name").Required(),
      Field(&Common::table, "Table", "table"));
};

// Binds "table" twice: once as the common boolean, once as a flag.
struct Wider : Common {
  bool exact_table = false;
  std::optional<std::string> context;

  // With keeps the name of the record it extends, so a failure in a Wider reads "Common.Name".
  static constexpr auto kRecord =
      Common::kRecord.With(Field(&Wider::exact_table, "ExactTable", "table").Flag(),
                           Field(&Wider::context, "Context", "context").Required());
};

// What a record came to: its members, or the binding's message.
std::string Bound(std::string_view raw) {
  // Both stages of failure end up here: a parameter that cannot be bound and a bound record that
  // breaks a rule.
  const auto record = BindQuery<Wider>(Query::Parse(raw));
  if (!record) return record.error().message;
  return fmt::format("{} {} {} {}", record->name, record->table, record->exact_table,
                     record->context.value_or("<none>"));
}

TEST(BindQuery, ReadsFlagsOptionalsAndFirstValues) {
  // The boolean takes "1" and "True" as well, but the flag is set by exactly "true", and by the
  // first value: "True" followed by "true" leaves it false. An empty context satisfies Required
  // because the optional is set, whereas an empty name, a plain string, does not.
  const struct {
    std::string_view query;
    std::string_view bound;
  } cases[] = {
      {"name=a&context=c", "a false false c"},
      {"name=a&name=b&context=", "a false false "},
      {"name=a&context=c&table=true", "a true true c"},
      {"name=a&context=c&table=1", "a true false c"},
      {"name=a&context=c&table=True&table=true", "a true false c"},
      {"name=a&context=c&table=", "a false false c"},
      {"name=a&context=c&table=s3cret", R"(the query parameter "table" is not a boolean)"},
      {"name=a", R"(the query parameter "context" is required)"},
      {"name=&context=c",
       "Key: 'Common.Name' Error:Field validation for 'Name' failed on the 'required' tag"},
  };
  for (const auto& [query, bound] : cases) EXPECT_EQ(Bound(query), bound) << query;
}

struct Wide {
  std::string a, b, c, d;

  static constexpr auto kRecord =
      Record("Wide",
      Field(&Wide::a, "A", "a"),
      Field(&Wide::b, "B", "b"),
      Field(&Wide::c, "C", "c"),
      Field(&Wide::d, "D", "d"));
};

struct Listed {
  std::vector<Wide> items;

  static constexpr auto kRecord = Record("Listed", Field(&Listed::items, "Items", "items"));
};

TEST(BindJson, ChargesTheRecordsOfItsListsToTheBudget) {
  // Fields left out, as in the second item, stay empty without failing.
  EXPECT_EQ(Must(BindJson<Listed>(R"({"items":[{"a":"x"},{}]})")).items.size(), 2);

  // Each item of twelve bytes parses into a tree within the budget, but becomes a record of 128.
  std::string text = R"({"items":[{})";
  while (text.size() < (1 << 20)) text += ",{}         ";
  // The text is now just over 1 MB with about 87,000 items; at 128 bytes each, their records need
  // about 11 MB.
  text += "]}";
  JsonBudget parse(BodyBudget(text.size()));
  EXPECT_TRUE(ParseJson(text, parse));
  // A fresh budget of the same size: parsing has just been shown to fit, so the failure below
  // comes from the records.
  JsonBudget bind(BodyBudget(text.size()));
  EXPECT_EQ(ErrorOf(BindJson<Listed>(text, bind)), "JSON text too large to bind");
  EXPECT_TRUE(bind.exceeded());
}

}  // namespace
}  // namespace veltrane::http
