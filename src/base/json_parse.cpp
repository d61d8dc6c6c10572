#include <algorithm>
#include <charconv>
#include <new>

#include <boost/json/basic_parser_impl.hpp>
#include <boost/json/value_stack.hpp>

#include "base/json.h"

namespace veltrane {
namespace {

// Builds a value as the library's own parser does, but reads fractions exactly: the library's
// conversion can be off in the last digit, which would change an object that is sent back.
class Builder {
  using Text = json::string_view;
  using Code = json::error_code;

 public:
  // Builds into `storage`, which holds the parser's stack too.
  explicit Builder(json::storage_ptr storage) : storage_(storage), stack_(std::move(storage)) {}

  // NOLINTBEGIN(readability-identifier-naming): the parser prescribes these names.
  static constexpr size_t max_object_size = json::object::max_size();
  static constexpr size_t max_array_size = json::array::max_size();
  static constexpr size_t max_key_size = json::string::max_size();
  static constexpr size_t max_string_size = json::string::max_size();
  // NOLINTEND(readability-identifier-naming)

  bool on_document_begin(Code&) { return stack_.reset(storage_), true; }
  bool on_document_end(Code&) { return true; }
  bool on_object_begin(Code&) { return true; }
  bool on_object_end(size_t size, Code&) { return stack_.push_object(size), true; }
  bool on_array_begin(Code&) { return true; }
  bool on_array_end(size_t size, Code&) { return stack_.push_array(size), true; }
  bool on_key_part(Text part, size_t, Code&) { return stack_.push_chars(part), true; }
  bool on_key(Text rest, size_t, Code&) { return stack_.push_key(rest), true; }
  bool on_string_part(Text part, size_t, Code&) { return stack_.push_chars(part), true; }
  bool on_string(Text rest, size_t, Code&) { return stack_.push_string(rest), true; }
  bool on_number_part(Text, Code&) { return true; }
  bool on_int64(int64_t number, Text, Code&) { return stack_.push_int64(number), true; }
  bool on_uint64(uint64_t number, Text, Code&) { return stack_.push_uint64(number), true; }
  bool on_bool(bool value, Code&) { return stack_.push_bool(value), true; }
  bool on_null(Code&) { return stack_.push_null(), true; }
  bool on_comment_part(Text, Code&) { return true; }
  bool on_comment(Text, Code&) { return true; }

  bool on_double(double number, Text text, Code& code) {
    if (std::from_chars(text.begin(), text.end(), number).ec == std::errc::result_out_of_range) {
      code = json::error::exponent_overflow;
      return false;
    }
    return stack_.push_double(number), true;
  }

  json::value Release() { return stack_.release(); }

 private:
  json::storage_ptr storage_;
  json::value_stack stack_;
};

// Parses the first value of `text` into `storage` and leaves the rest in it.
Result<json::value> Consume(std::string_view& text, json::storage_ptr storage = {}) {
  json::parse_options options;
  options.max_depth = kMaxNesting;
  options.allow_invalid_utf8 = true;
  json::basic_parser<Builder> parser(options, std::move(storage));
  json::error_code code;
  size_t used = 0;
  try {
    used = parser.write_some(false, text.begin(), text.size(), code);
  } catch (const std::bad_alloc&) {
    return Fail("JSON text too large to parse");
  }
  if (code) return Fail("invalid JSON at byte {}: {}", used, code.message());
  text.remove_prefix(used);
  return parser.handler().Release();
}

// Parses the whole of `text`.
Result<json::value> ConsumeAll(std::string_view text, json::storage_ptr storage = {}) {
  auto value = TRY(Consume(text, std::move(storage)));
  if (!text.empty()) return Fail("invalid JSON: text follows the value");
  return value;
}

}  // namespace

bool JsonBudget::Charge(size_t bytes) {
  if (bytes > most_ - held_) {
    exceeded_ = true;
    return false;
  }
  held_ += bytes;
  peak_ = std::max(peak_, held_);
  return true;
}

// The parser stops at the first allocation that is refused, and frees what it had built.
void* JsonBudget::do_allocate(size_t bytes, size_t alignment) {
  if (!Charge(bytes)) throw std::bad_alloc();
  return json::storage_ptr()->allocate(bytes, alignment);
}

void JsonBudget::do_deallocate(void* block, size_t bytes, size_t alignment) {
  json::storage_ptr()->deallocate(block, bytes, alignment);
  held_ -= bytes;
}

// What a parse holds at its peak, the tree and the parser's stack, in bytes per byte of text, as
// a budget counts it:
//   an array of zeros, one value every two bytes                          28
//   [[],[],...] or [{},{},...]                                             16
//   {"a":0,"a":0,...}                                                      16
//   [{"a":0},{"a":0},...]                                                  14
//   objects nested 500 deep, one after another                             10
//   texts of 16 characters in an array                                      5
//   30,000 labels of 90 characters                                          2
//   a Deployment of 100 KB, with or without its managed fields              3
// Objects as people write them and as the API server answers them take 2 to 3, and only bodies
// of small values take more. Eight bytes a byte leave such an object more than twice the room it
// needs, and the megabyte more is for small bodies, where the parser's own first steps weigh. A
// body of nearly 3 MiB then holds at most about 30 MB while it is parsed, its text included.
size_t BodyBudget(size_t length) { return 8 * length + (size_t{1} << 20); }

Result<json::value> ParseFirstJson(std::string_view text) { return Consume(text); }

Result<json::value> ParseJson(std::string_view text) { return ConsumeAll(text); }

Result<json::value> ParseFirstJson(std::string_view text, JsonBudget& budget) {
  return Consume(text, &budget);
}

Result<json::value> ParseJson(std::string_view text, JsonBudget& budget) {
  return ConsumeAll(text, &budget);
}

Result<json::object> ParseJsonObject(std::string_view text) {
  auto value = TRY(ParseJson(text));
  if (!value.is_object()) return Fail("invalid JSON: not an object");
  return std::move(value.get_object());
}

}  // namespace veltrane
