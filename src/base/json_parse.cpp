#include <charconv>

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
  // NOLINTBEGIN(readability-identifier-naming): the parser prescribes these names.
  static constexpr size_t max_object_size = json::object::max_size();
  static constexpr size_t max_array_size = json::array::max_size();
  static constexpr size_t max_key_size = json::string::max_size();
  static constexpr size_t max_string_size = json::string::max_size();
  // NOLINTEND(readability-identifier-naming)

  bool on_document_begin(Code&) { return stack_.reset(), true; }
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
  json::value_stack stack_;
};

// Parses the first value of `text` and leaves the rest in it.
Result<json::value> Consume(std::string_view& text) {
  json::parse_options options;
  options.max_depth = kMaxNesting;
  options.allow_invalid_utf8 = true;
  json::basic_parser<Builder> parser(options);
  json::error_code code;
  const size_t used = parser.write_some(false, text.begin(), text.size(), code);
  if (code) return Fail("invalid JSON at byte {}: {}", used, code.message());
  text.remove_prefix(used);
  return parser.handler().Release();
}

}  // namespace

Result<json::value> ParseFirstJson(std::string_view text) { return Consume(text); }

Result<json::value> ParseJson(std::string_view text) {
  auto value = TRY(Consume(text));
  if (!text.empty()) return Fail("invalid JSON: text follows the value");
  return value;
}

Result<json::object> ParseJsonObject(std::string_view text) {
  auto value = TRY(ParseJson(text));
  if (!value.is_object()) return Fail("invalid JSON: not an object");
  return std::move(value.get_object());
}

}  // namespace veltrane
