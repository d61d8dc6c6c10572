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

// What a parse may hold at once, the tree built so far and the parser's own stack, and what is
// charged beside it while the tree is read. A request body is parsed under one of
// BodyBudget(its length), so that no shape of text can make its tree much larger than itself. A
// value parsed under a budget lives in it and must not outlive it, nor be copied but by assigning
// it to a value of its own. Belongs to one thread.
class JsonBudget final : public json::memory_resource {
 public:
  explicit JsonBudget(size_t most) : most_(most) {}
  JsonBudget(const JsonBudget&) = delete;
  JsonBudget& operator=(const JsonBudget&) = delete;

  // Takes `bytes` that the caller holds beside the tree. False, and the budget is exceeded, if
  // they do not fit; they are never given back.
  bool Charge(size_t bytes);

  // Whether a parse or a charge was refused for passing the budget.
  bool exceeded() const { return exceeded_; }
  // The most that it has held at once.
  size_t peak() const { return peak_; }

 private:
  void* do_allocate(size_t bytes, size_t alignment) override;
  void do_deallocate(void* block, size_t bytes, size_t alignment) override;
  bool do_is_equal(const memory_resource& other) const noexcept override { return this == &other; }

  const size_t most_;
  size_t held_ = 0;
  size_t peak_ = 0;
  bool exceeded_ = false;
};

// The budget of a request body of `length` bytes: eight bytes for each of them, and 1 MiB more.
size_t BodyBudget(size_t length);

// Like ParseJson and ParseFirstJson, into memory that `budget` counts: past it, the parse fails
// and the budget is exceeded.
Result<json::value> ParseJson(std::string_view text, JsonBudget& budget);
Result<json::value> ParseFirstJson(std::string_view text, JsonBudget& budget);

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
