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

  static constexpr auto kRecord =
      Common::kRecord.With(Field(&Wider::exact_table, "ExactTable", "table").Flag(),
                           Field(&Wider::context, "Context", "context").Required());
};

// What a record came to: its members, or the binding's message.
std::string Bound(std::string_view raw) {
  const auto record = BindQuery<Wider>(Query::Parse(raw));
  if (!record) return record.error().message;
  return fmt::format("{} {} {} {}", record->name, record->table, record->exact_table,
                     record->context.value_or("<none>"));
}

TEST(BindQuery, ReadsFlagsOptionalsAndFirstValues) {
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

}  // namespace
}  // namespace veltrane::http
