#include "services/tekton/records.h"

#include "base/record_json.h"
#include "results.h"

namespace veltrane::tekton {
namespace {

ArrayOrString Read(std::string_view text) {
  ArrayOrString value;
  if (auto read = value.FromJson(Must(ParseJson(text))); !read) value.type += " failed";
  return value;
}

TEST(ArrayOrString, ReadsABareTextOrListOfTexts) {
  EXPECT_EQ(Read(R"("x")").string_val, "x");
  EXPECT_EQ(Read(R"("x")").type, "string");
  EXPECT_EQ(Read(R"(["a", "b"])").array_val, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(Read("null").type, "array");
  EXPECT_FALSE(Read("null").array_val);
  for (const auto* text : {"5", "true", R"({"type": "string", "stringVal": "x"})", R"(["a", 1])"}) {
    EXPECT_EQ(Read(text).type, "array failed") << text;
  }
}

TEST(ArrayOrString, IsWrittenBareAndOnlyWithAType) {
  const auto write = [](const ArrayOrString& value) { return WriteJson(value.ToJson()); };
  EXPECT_EQ(write({.type = "string"}), R"("")");
  EXPECT_EQ(write({.type = "array"}), "null");
  EXPECT_EQ(write({.type = "array", .array_val = std::vector<std::string>{"a"}}), R"(["a"])");
  EXPECT_TRUE(ArrayOrString{.type = "array"}.CanWrite());
  EXPECT_EQ(ErrorOf(ArrayOrString{}.CanWrite()), R"(impossible ArrayOrString.Type: "")");
}

TEST(TektonBodyParams, TellsAbsentParametersFromNone) {
  EXPECT_EQ(WriteJson(ToJson(Must(Decode<TektonBodyParams>("{}")))), R"({"params":null})");
  EXPECT_EQ(WriteJson(ToJson(Must(Decode<TektonBodyParams>(R"({"params": []})")))),
            R"({"params":[]})");
  EXPECT_FALSE(Decode<TektonBodyParams>(R"({"params": [{"name": "p", "value": 5}]})"));
}

}  // namespace
}  // namespace veltrane::tekton
