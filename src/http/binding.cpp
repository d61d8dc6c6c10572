/*
 * Converts the text of a query parameter to the field's type, picked by overload; on failure the
 * field keeps its value.
 */
#include "http/binding.h"

#include "base/text.h"

namespace veltrane::http {

Status ReadQueryValue(std::string_view /*key*/, std::string_view text, std::string& field) {
  field = text;
  return {};
}

Status ReadQueryValue(std::string_view key, std::string_view text, bool& field) {
  const auto value = ParseBool(text);
  // Quoting keeps a key with control characters on one line of the message.
  if (!value) return Fail("the query parameter {} is not a boolean", Quote(key));
  field = *value;
  return {};
}

Status ReadQueryValue(std::string_view key, std::string_view text, int64_t& field) {
  const auto value = ParseInt(text);
  if (!value) return Fail("the query parameter {} is not a 64-bit integer", Quote(key));
  field = *value;
  return {};
}

}  // namespace veltrane::http
