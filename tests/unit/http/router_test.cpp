/*
 * Registers one small table of patterns and looks paths up in it, comparing the route's number and
 * its parameters as a single string. A second lookup gives the path to redirect to when only the
 * last slash differs. Adding a pattern that is already there must throw.
 */
#include "http/router.h"

#include <stdexcept>

#include <fmt/format.h>

#include "results.h"

namespace veltrane::http {
namespace {

void AddRoutes(Router& router) {
  // Routes are numbered from 0 in the order of this list, and the tests expect those numbers, so a
  // new pattern belongs at the end.
  size_t route = 0;
  for (const auto& [method, pattern] : {
           std::pair{"GET", "/kind/:kind"},
           {"GET", "/kind/:kind/:name"},
           {"GET", "/kind/special"},
           {"POST", "/kind"},
           {"GET", "/swagger/*any"},
           {"GET", "/a/:x/b"},
           {"GET", "/a/c/d"},
       }) {
    router.Add(method, pattern, route++);
  }
}

// The route found and its parameters, or "none".
std::string Found(const Router& router, std::string_view method, std::string_view path) {
  const auto match = router.Find(method, path);
  if (!match) return "none";
  std::string text = std::to_string(match->route);
  for (const auto& [name, value] : match->parameters) text += fmt::format(" {}={}", name, value);
  return text;
}

// For /a/c/b the fixed segment "c" is tried first, but only "d" follows it, so the search goes
// back and takes :x as "c". An escaped slash, %2F, neither splits a segment nor is decoded.
TEST(Router, TriesFixedSegmentsFirstAndBacksOut) {
  Router router;
  AddRoutes(router);
  const struct {
    std::string_view method;
    std::string_view path;
    std::string_view found;
  } cases[] = {
      {"GET", "/kind/pods", "0 kind=pods"},
      {"GET", "/kind/special", "2"},
      {"GET", "/kind/special/x", "1 kind=special name=x"},
      {"GET", "/kind/a%2Fb/c", "1 kind=a%2Fb name=c"},
      {"GET", "/kind/", "none"},
      {"GET", "/kind//x", "none"},
      {"GET", "/kind/pods/x/y", "none"},
      {"GET", "kind/pods", "none"},
      {"POST", "/kind", "3"},
      {"POST", "/kind/pods", "none"},
      {"PUT", "/kind", "none"},
      {"GET", "/swagger/index.html", "4 any=index.html"},
      {"GET", "/swagger/a/b", "4 any=a/b"},
      {"GET", "/swagger/", "4 any="},
      {"GET", "/a/c/d", "6"},
      {"GET", "/a/c/b", "5 x=c"},
  };
  for (const auto& [method, path, found] : cases) {
    EXPECT_EQ(Found(router, method, path), found) << method << " " << path;
  }
}

TEST(Router, RedirectsToThePathWithOrWithoutItsLastSlash) {
  Router router;
  AddRoutes(router);
  EXPECT_EQ(router.FindRedirect("GET", "/kind/pods/"), "/kind/pods");
  EXPECT_EQ(router.FindRedirect("POST", "/kind/"), "/kind");
  EXPECT_EQ(router.FindRedirect("GET", "/swagger"), "/swagger/");
  EXPECT_EQ(router.FindRedirect("GET", "/nothing"), std::nullopt);
}

TEST(Router, RefusesAPatternAddedTwice) {
  Router router;
  AddRoutes(router);
  // Parameter names do not tell patterns apart: :other stands where :kind does.
  EXPECT_THROW(router.Add("GET", "/kind/:other", 9), std::logic_error);
  EXPECT_NO_THROW(router.Add("PUT", "/kind/:kind", 9));
}

}  // namespace
}  // namespace veltrane::http
