// Finds the route of a method and a path.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace veltrane::http {

// The values of a pattern's parameters, by name.
using PathParameters = std::map<std::string, std::string, std::less<>>;

// Patterns are paths in which ":name" stands for one segment that is not empty, and a final
// "*name" for the rest of the path. A fixed segment is tried before a parameter. Threads may share
// a router once its routes are added.
class Router {
 public:
  struct Match {
    size_t route;
    PathParameters parameters;
  };

  Router();
  ~Router();

  // `route` is the caller's number for it. Adding a pattern twice is a bug, and throws.
  void Add(std::string_view method, std::string_view pattern, size_t route);

  std::optional<Match> Find(std::string_view method, std::string_view path) const;

  // For a path without a route: the same with a slash added or taken off, if that has one.
  std::optional<std::string> FindRedirect(std::string_view method, std::string_view path) const;

 private:
  struct Node;

  // Its children are the methods.
  std::unique_ptr<Node> root_;
};

}  // namespace veltrane::http
