#include "kube/selector.h"

#include "results.h"

namespace veltrane::kube {
namespace {

Result<Selector> Read(std::string_view text) {
  const auto selector = Must(ParseJson(text));
  return Selector::FromLabelSelector(selector);
}

TEST(Selector, IsWrittenWithItsLabelsSortedAndThenItsExpressions) {
  EXPECT_EQ(Must(Read(R"({"matchLabels": {"z": "", "app": "web", "app.io/x": "1"},
      "matchExpressions": [{"key": "tier", "operator": "In", "values": ["b", "a"]},
                           {"key": "env", "operator": "NotIn", "values": ["dev"]},
                           {"key": "canary", "operator": "Exists"},
                           {"key": "old", "operator": "DoesNotExist"}]})"))
                .Text(),
            "app.io/x=1,app=web,z=,tier in (a,b),env notin (dev),canary,!old");
  EXPECT_EQ(Must(Read(R"({"matchLabels": {"z": "", "app.io/x": "1", "app": "web"},
      "matchExpressions": [{"key": "b", "operator": "Exists"}, {"key": "a", "operator": "Exists"}]})"))
                .Text(Selector::LabelOrder::kByKey),
            "app=web,app.io/x=1,z=,b,a");
  EXPECT_TRUE(Must(Read(R"({"matchLabels": {}, "matchExpressions": null})")).IsEmpty());
  EXPECT_FALSE(Read(R"({"matchExpressions": [{"key": "a", "operator": "Near"}]})"));
  EXPECT_FALSE(Read(R"({"matchExpressions": [{"operator": "Exists"}]})"));
}

TEST(Selector, TellsAnAbsentLabelFromAnEmptyOne) {
  const auto expression = [](std::string_view op) {
    return fmt::format(
        R"({{"matchExpressions":[{{"key":"k","operator":"{}","values":["v",""]}}]}})", op);
  };
  // Whether it matches no label, the empty one, "v", and another.
  for (const auto& [text, expected] : std::initializer_list<std::pair<std::string, std::string>>{
           {R"({"matchLabels": {"k": ""}})", "-+--"},
           {expression("In"), "-++-"},
           {expression("NotIn"), "+--+"},
           {expression("Exists"), "-+++"},
           {expression("DoesNotExist"), "+---"},
       }) {
    std::string matched;
    for (const char* labels : {"null", R"({"k":""})", R"({"k":"v"})", R"({"k":"w"})"}) {
      matched += Must(Read(text)).Matches(Must(ParseJson(labels))) ? '+' : '-';
    }
    EXPECT_EQ(matched, expected) << text;
  }
}

}  // namespace
}  // namespace veltrane::kube
