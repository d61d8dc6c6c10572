// JSON values: parsing, writing, and reading documents whose shape cannot be trusted.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <boost/json/value.hpp>

#include "base/result.h"

namespace veltrane {

namespace json = boost::json;

// Documents nested deeper than this are refused.
inline constexpr size_t kMaxNesting = 500;

// Parses a whole text. Key order is kept, and numbers survive being written again.
Result<json::value> ParseJson(std::string_view text);

// Like ParseJson, for a text that must be an object.
Result<json::object> ParseJsonObject(std::string_view text);

// Parses the first value of a text and ignores what follows it.
Result<json::value> ParseFirstJson(std::string_view text);

// Compact JSON that is safe inside HTML: "<", ">" and "&" are escaped. Bytes that are not UTF-8
// become U+FFFD.
std::string WriteJson(const json::value& value);
std::string WriteJson(const json::object& object);

// The object at `path` below `root`. What is missing on the way, or is no object, becomes an empty
// one. Adding members to an object invalidates references into it.
json::object& ObjectAt(json::object& root, std::initializer_list<std::string_view> path);

// Puts the members of every object inside `value` in the order of their keys, as a generic map
// of Kubernetes' client libraries writes them.
void SortMembers(json::value& value);

// A look into a JSON value that never fails: what is absent or of another type reads as empty.
//
//   for (const JsonView container : JsonView(pod)["spec"]["containers"].Items()) {
//     names.push_back(container["name"].Text());
//   }
//
// A view points into its value and must not outlive it.
class JsonView {
 public:
  JsonView() = default;
  JsonView(const json::value& value) : value_(&value), object_(value.if_object()) {}
  JsonView(const json::object& object) : object_(&object) {}

  // Whether there is a value, and it is not null.
  bool Exists() const { return object_ != nullptr || (value_ != nullptr && !value_->is_null()); }
  bool IsObject() const { return object_ != nullptr; }
  bool IsArray() const { return value_ != nullptr && value_->is_array(); }
  bool IsText() const { return value_ != nullptr && value_->is_string(); }

  JsonView operator[](std::string_view key) const;

  std::string_view TextView() const;
  std::string Text() const { return std::string(TextView()); }
  bool Bool() const;
  // Zero unless the value is a whole number that fits.
  int64_t Int() const;
  // Nothing unless the value is a number.
  std::optional<double> Number() const;

  // The elements of an array.
  std::vector<JsonView> Items() const;
  // The elements of an array, each as Text() gives it.
  std::vector<std::string> Texts() const;
  // The members of an object.
  const json::object& Members() const;

  // A copy of the value; null when there is none.
  json::value Copy() const;

 private:
  const json::value* value_ = nullptr;
  const json::object* object_ = nullptr;
};

}  // namespace veltrane
