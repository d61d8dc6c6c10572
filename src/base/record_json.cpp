#include "base/record_json.h"

#include <utility>

#include "base/text.h"

namespace veltrane::record_detail {
namespace {

template <typename Integer>
bool Fits(const json::value& source) {
  return (source.is_int64() && std::in_range<Integer>(source.get_int64())) ||
         (source.is_uint64() && std::in_range<Integer>(source.get_uint64()));
}

// Names the kind of a value for a message, never the value, which may be a secret.
std::string_view Describe(const json::value& source) {
  if (source.is_number()) return "number";
  return json::to_string(source.kind());
}

}  // namespace

void Decoder::ReadPresent(const json::value& source, std::string_view key, std::string& target) {
  if (Expect(source.is_string(), source, key, "a string")) target = source.get_string();
}

void Decoder::ReadPresent(const json::value& source, std::string_view key, bool& target) {
  if (Expect(source.is_bool(), source, key, "a boolean")) target = source.get_bool();
}

void Decoder::ReadPresent(const json::value& source, std::string_view key, int32_t& target) {
  if (Expect(Fits<int32_t>(source), source, key, "an int32")) target = source.to_number<int32_t>();
}

void Decoder::ReadPresent(const json::value& source, std::string_view key, int64_t& target) {
  if (Expect(Fits<int64_t>(source), source, key, "an int64")) target = source.to_number<int64_t>();
}

void Decoder::ReadPresent(const json::value& source, std::string_view key, uint64_t& target) {
  if (Expect(Fits<uint64_t>(source), source, key, "a uint64"))
    target = source.to_number<uint64_t>();
}

void Decoder::ReadPresent(const json::value& source, std::string_view key, json::object& target) {
  if (Expect(source.is_object(), source, key, "an object")) target = source.get_object();
}

void Decoder::ReadPresent(const json::value& source, std::string_view key, json::array& target) {
  if (Expect(source.is_array(), source, key, "a list")) target = source.get_array();
}

const json::value* Decoder::Find(const json::object& object, std::string_view key) {
  const json::value* found = object.if_contains(key);
  if (found != nullptr) return found;
  for (const auto& member : object) {
    if (EqualsIgnoreCase(member.key(), key)) found = &member.value();
  }
  return found;
}

bool Decoder::Expect(bool fits, const json::value& source, std::string_view key,
                     std::string_view wanted) {
  if (!fits && status_) {
    status_ = Fail("json: cannot read {} as {}{}", Describe(source), wanted,
                   key.empty() ? "" : " in field " + Quote(key));
  }
  return fits;
}

}  // namespace veltrane::record_detail
