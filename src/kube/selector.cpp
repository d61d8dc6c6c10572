#include "kube/selector.h"

#include <algorithm>

#include "base/text.h"

namespace veltrane::kube {
namespace {

using Operator = Selector::Operator;

Result<Operator> ParseOperator(std::string_view name) {
  if (name == "In") return Operator::kIn;
  if (name == "NotIn") return Operator::kNotIn;
  if (name == "Exists") return Operator::kExists;
  if (name == "DoesNotExist") return Operator::kDoesNotExist;
  return Fail("{} is not a valid label selector operator", Quote(name));
}

std::string Spell(const Selector::Expression& expression) {
  const auto& [key, op, values] = expression;
  if (op == Operator::kExists) return key;
  if (op == Operator::kDoesNotExist) return "!" + key;
  return fmt::format("{} {} ({})", key, op == Operator::kIn ? "in" : "notin", Join(values, ","));
}

bool Holds(const Selector::Expression& expression, JsonView labels) {
  const auto& [key, op, values] = expression;
  const JsonView label = labels[key];
  if (op == Operator::kExists) return label.Exists();
  if (op == Operator::kDoesNotExist) return !label.Exists();
  const bool listed = label.Exists() && std::ranges::binary_search(values, label.TextView());
  return listed == (op == Operator::kIn);
}

}  // namespace

Selector Selector::FromLabels(JsonView labels) {
  Selector selector;
  for (const auto& label : labels.Members()) {
    selector.labels_.push_back({label.key(), JsonView(label.value()).Text()});
  }
  return selector;
}

Result<Selector> Selector::FromLabelSelector(JsonView selector) {
  Selector result = FromLabels(selector["matchLabels"]);
  for (const JsonView expression : selector["matchExpressions"].Items()) {
    const Operator op = TRY(ParseOperator(expression["operator"].TextView()));
    // Without a key its text could be empty, and select everything.
    if (expression["key"].TextView().empty()) return Fail("a label selector expression has no key");
    auto values = expression["values"].Texts();
    std::ranges::sort(values);
    result.expressions_.push_back({expression["key"].Text(), op, std::move(values)});
  }
  return result;
}

Selector Selector::Nothing() {
  Selector selector;
  selector.expressions_ = {{"none", Operator::kExists}, {"none", Operator::kDoesNotExist}};
  return selector;
}

std::string Selector::Text(LabelOrder order) const {
  std::vector<Label> labels = labels_;
  if (order == LabelOrder::kByKey) std::ranges::sort(labels, {}, &Label::key);
  std::vector<std::string> terms;
  terms.reserve(labels.size() + expressions_.size());
  for (const auto& [key, value] : labels) terms.push_back(fmt::format("{}={}", key, value));
  if (order == LabelOrder::kAsText) std::ranges::sort(terms);
  for (const Expression& expression : expressions_) terms.push_back(Spell(expression));
  return Join(terms, ",");
}

bool Selector::Matches(JsonView labels) const {
  const auto is_there = [&](const Label& wanted) {
    const JsonView label = labels[wanted.key];
    return label.Exists() && label.TextView() == wanted.value;
  };
  const auto holds = [&](const Expression& expression) { return Holds(expression, labels); };
  return std::ranges::all_of(labels_, is_there) && std::ranges::all_of(expressions_, holds);
}

}  // namespace veltrane::kube
