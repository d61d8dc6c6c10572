// Finds the objects that a selector selects without testing them all.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "kube/selector.h"

namespace veltrane::metrics {

// The label maps of a list of objects, which it knows by their positions. Not thread-safe.
class LabelIndex {
 public:
  using Positions = std::vector<size_t>;

  // Copies the label map of the next object.
  void Add(JsonView labels);

  // The positions, ascending, of the label maps that match. Only those that pass the selector's
  // narrowest term are tested, so labels that all objects share cost nothing. An empty selector
  // selects none.
  Positions Select(const kube::Selector& selector);

 private:
  using Term = kube::Selector::Expression;

  // The objects by what they have under one key.
  struct Column {
    std::unordered_map<std::string, Positions> by_value;
    size_t labelled = 0;
    // Found only when asked for, or every key would cost as much memory as there are objects.
    Positions unlabelled;
    size_t searched = 0;  // how many objects `unlabelled` accounts for
  };

  // How many objects pass a term, and which. Neither looks at those that fail it.
  size_t Count(const Term& term);
  Positions Collect(const Term& term);

  const Positions& Unlabelled(const std::string& key);

  std::vector<json::value> labels_;
  std::unordered_map<std::string, Column> columns_;
};

}  // namespace veltrane::metrics
