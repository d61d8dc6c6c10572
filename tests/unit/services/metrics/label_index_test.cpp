#include "services/metrics/label_index.h"

#include "results.h"

namespace veltrane::metrics {
namespace {

TEST(LabelIndex, SelectsWhatTestingEveryObjectWould) {
  const auto objects = Must(ParseJson(R"([
      {"a": "1"}, {"a": "2"}, {"a": ""}, {"a": "1", "b": "1"}, {"a": "2", "b": "1"},
      {"a": "3", "b": "2"}, {"b": "1"}, {"a": null, "b": 7}, {}, null, 5])"));
  const auto labels = JsonView(objects).Items();
  LabelIndex index;
  for (const JsonView one : labels) index.Add(one);

  json::array expressions;
  for (const char* key : {"a", "b", "unknown"}) {
    for (const char* op : {"In", "NotIn", "Exists", "DoesNotExist"}) {
      for (const char* values : {"[]", R"(["1"])", R"(["2", "", "2"])", R"(["1", "2", "3"])"}) {
        expressions.push_back(
            json::object{{"key", key}, {"operator", op}, {"values", Must(ParseJson(values))}});
      }
    }
  }
  for (const char* match_labels : {"{}", R"({"a": "1"})", R"({"a": "", "b": "1"})"}) {
    for (const json::value& first : expressions) {
      for (const json::value& second : expressions) {
        const json::object source = {{"matchLabels", Must(ParseJson(match_labels))},
                                     {"matchExpressions", json::array{first, second}}};
        const auto selector = Must(kube::Selector::FromLabelSelector(source));
        LabelIndex::Positions expected;
        for (size_t position = 0; position < labels.size(); ++position) {
          if (selector.Matches(labels[position])) expected.push_back(position);
        }
        ASSERT_EQ(index.Select(selector), expected) << selector.Text();
      }
    }
  }
}

}  // namespace
}  // namespace veltrane::metrics
