/*
 * Keeps routes in a tree with a level per path segment, below a first level for the method. Add
 * grows the tree and leaves the route number and the parameter names at the node where a pattern
 * ends; Find walks it, collecting values by position, and pairs them with those names.
 * FindRedirect asks Find about the path's other spelling.
 */
#include "http/router.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "base/text.h"

namespace veltrane::http {

struct Router::Node {
  // Follows `path`, which is empty or begins with a slash, collecting the parameters' values.
  const Node* Walk(std::string_view path, std::vector<std::string_view>& values) const {
    if (path.empty()) return route ? this : nullptr;
    const size_t end = std::min(path.find('/', 1), path.size());
    const std::string_view segment = path.substr(1, end - 1);

    if (const auto child = fixed.find(segment); child != fixed.end()) {
      // A fixed child that leads nowhere does not settle the matter: the walk comes back and tries
      // the parameter, then the rest.
      if (const Node* found = child->second->Walk(path.substr(end), values)) return found;
    }
    if (parameter && !segment.empty()) {
      values.push_back(segment);
      if (const Node* found = parameter->Walk(path.substr(end), values)) return found;
      // A failed walk leaves `values` as it found them, or they would no longer line up with the
      // names.
      values.pop_back();
    }
    if (rest) values.push_back(path.substr(1));
    return rest.get();
  }

  std::map<std::string, std::unique_ptr<Node>, std::less<>> fixed;
  std::unique_ptr<Node> parameter;
  std::unique_ptr<Node> rest;

  // Set where a pattern ends.
  std::optional<size_t> route;
  // Kept per pattern and not per parameter node, since "/:a" and "/:b/c" share their first one.
  std::vector<std::string> parameter_names;
};

Router::Router() : root_(std::make_unique<Node>()) {}

Router::~Router() = default;

void Router::Add(std::string_view method, std::string_view pattern, size_t route) {
  const std::string whole = std::string(method).append(pattern);
  Node* node = root_.get();
  std::vector<std::string> names;
  for (const auto& segment : Split(whole, '/')) {
    const bool is_parameter = segment.starts_with(':');
    const bool is_rest = segment.starts_with('*');
    if (is_parameter || is_rest) names.push_back(segment.substr(1));
    auto& child = is_parameter ? node->parameter : is_rest ? node->rest : node->fixed[segment];
    if (!child) child = std::make_unique<Node>();
    node = child.get();
  }
  // "/:a" and "/:b" end at the same node, so they clash too.
  if (node->route) throw std::logic_error("route added twice: " + whole);
  node->route = route;
  node->parameter_names = std::move(names);
}

std::optional<Router::Match> Router::Find(std::string_view method, std::string_view path) const {
  const auto tree = root_->fixed.find(method);
  if (tree == root_->fixed.end() || !path.starts_with('/')) return std::nullopt;
  std::vector<std::string_view> values;
  const Node* node = tree->second->Walk(path, values);
  if (node == nullptr) return std::nullopt;

  Match match{*node->route};
  for (size_t i = 0; i < values.size(); ++i)
    match.parameters.emplace(node->parameter_names[i], values[i]);
  return match;
}

std::optional<std::string> Router::FindRedirect(std::string_view method,
                                                std::string_view path) const {
  std::string other(path);
  if (other.ends_with('/')) {
    other.pop_back();
  } else {
    other += '/';
  }
  // "/" turns into an empty path, for which Find has no match.
  if (!Find(method, other)) return std::nullopt;
  return other;
}

}  // namespace veltrane::http
