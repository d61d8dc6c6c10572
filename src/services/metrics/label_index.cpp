/*
 * Answers a selector from its narrowest term: Count sizes each term from the lengths of lists,
 * Collect gathers the positions that pass the smallest, and the whole selector is then tested on
 * those alone. Add and Select may alternate, since positions never change and Unlabelled catches
 * up by itself.
 */
#include "services/metrics/label_index.h"

#include <algorithm>

namespace veltrane::metrics {
namespace {

using Operator = kube::Selector::Operator;

// The whole selector as expressions, each of whose values stands once.
std::vector<kube::Selector::Expression> TermsOf(const kube::Selector& selector) {
  auto terms = selector.expressions();
  // unique drops neighbours only, so it relies on sorted values, as the binary search in Collect
  // does. A value left in twice would have its objects counted and collected twice.
  for (auto& [key, op, values] : terms) {
    values.erase(std::ranges::unique(values).begin(), values.end());
  }
  for (const auto& [key, value] : selector.labels()) terms.push_back({key, Operator::kIn, {value}});
  return terms;
}

}  // namespace

void LabelIndex::Add(JsonView labels) {
  for (const auto& label : labels.Members()) {
    if (label.value().is_null()) continue;
    Column& column = columns_[label.key()];
    // The object's position is the size before the push_back below, which therefore comes last.
    column.by_value[JsonView(label.value()).Text()].push_back(labels_.size());
    ++column.labelled;
  }
  labels_.push_back(labels.Copy());
}

LabelIndex::Positions LabelIndex::Select(const kube::Selector& selector) {
  // Without any term, min_element would return the end, which must not be dereferenced.
  if (selector.IsEmpty()) return {};
  const auto terms = TermsOf(selector);
  const auto count = [&](const Term& term) { return Count(term); };
  Positions selected = Collect(*std::ranges::min_element(terms, {}, count));
  std::erase_if(selected, [&](size_t position) { return !selector.Matches(labels_[position]); });
  // Collect joins one list per value: 0, 3 for one and 1 for the next give 0, 3, 1.
  std::ranges::sort(selected);
  return selected;
}

size_t LabelIndex::Count(const Term& term) {
  const Column& column = columns_[term.key];
  if (term.op == Operator::kExists) return column.labelled;
  if (term.op == Operator::kDoesNotExist) return labels_.size() - column.labelled;
  size_t listed = 0;
  for (const std::string& value : term.values) {
    const auto found = column.by_value.find(value);
    if (found != column.by_value.end()) listed += found->second.size();
  }
  // Objects without the label pass kNotIn too: of 10 objects with 4 under the listed values, 6
  // pass.
  return term.op == Operator::kIn ? listed : labels_.size() - listed;
}

LabelIndex::Positions LabelIndex::Collect(const Term& term) {
  if (term.op == Operator::kDoesNotExist) return Unlabelled(term.key);
  const auto& by_value = columns_[term.key].by_value;
  Positions passed = term.op == Operator::kNotIn ? Unlabelled(term.key) : Positions();
  const auto take = [&](const Positions& more) {
    passed.insert(passed.end(), more.begin(), more.end());
  };
  if (term.op == Operator::kIn) {
    for (const std::string& value : term.values) {
      if (const auto found = by_value.find(value); found != by_value.end()) take(found->second);
    }
    return passed;
  }
  for (const auto& [value, positions] : by_value) {
    if (term.op == Operator::kExists || !std::ranges::binary_search(term.values, value)) {
      take(positions);
    }
  }
  return passed;
}

const LabelIndex::Positions& LabelIndex::Unlabelled(const std::string& key) {
  Column& column = columns_[key];
  // position is a reference to searched, so the loop records its own progress: after 5 objects and
  // then 2 more, the next call reads only positions 5 and 6.
  for (size_t& position = column.searched; position < labels_.size(); ++position) {
    if (!JsonView(labels_[position])[key].Exists()) column.unlabelled.push_back(position);
  }
  return column.unlabelled;
}

}  // namespace veltrane::metrics
