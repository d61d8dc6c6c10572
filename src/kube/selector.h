// Label selectors: as text for the API server, and matched against labels in memory.
#pragma once

#include <string>
#include <vector>

#include "base/json.h"

namespace veltrane::kube {

// Labels that must all be there, and expressions that must all hold.
class Selector {
 public:
  struct Label {
    std::string key;
    std::string value;
  };

  enum class Operator { kIn, kNotIn, kExists, kDoesNotExist };

  struct Expression {
    std::string key;
    Operator op;
    std::vector<std::string> values;  // sorted
  };

  // From a plain label map, as a service has it.
  static Selector FromLabels(JsonView labels);

  // From {"matchLabels", "matchExpressions"}. Fails on an unknown operator.
  static Result<Selector> FromLabelSelector(JsonView selector);

  // A selector that no labels can satisfy.
  static Selector Nothing();

  // Whether it asks for nothing. To the API server and to Matches, that selects every object.
  bool IsEmpty() const { return labels_.empty() && expressions_.empty(); }

  // How the labels are ordered in the text. Kubernetes writes a label map sorted as "key=value"
  // texts, and a selector made from one sorted by key: "app.io/x=1,app=web" against
  // "app=web,app.io/x=1".
  enum class LabelOrder { kAsText, kByKey };

  // The labels, sorted, then the expressions in their order: "app=web,tier in (a,b),canary,!old".
  std::string Text(LabelOrder order = LabelOrder::kAsText) const;

  // Whether an object with this label map is selected.
  bool Matches(JsonView labels) const;

  const std::vector<Label>& labels() const { return labels_; }
  const std::vector<Expression>& expressions() const { return expressions_; }

 private:
  std::vector<Label> labels_;
  std::vector<Expression> expressions_;
};

}  // namespace veltrane::kube
