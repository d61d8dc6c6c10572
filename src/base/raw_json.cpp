#include "base/raw_json.h"

#include <algorithm>

#include <simdjson.h>

#include "base/json.h"
#include "base/raw_json_scanner.h"
#include "base/text.h"

namespace veltrane {
namespace {

namespace ondemand = simdjson::ondemand;

Status CheckAtEnd(ondemand::document& document) {
  if (document.current_location().error() == simdjson::OUT_OF_BOUNDS) return {};
  return Fail("invalid JSON: text follows the value");
}

}  // namespace

Result<RawObject> RawObject::Scan(const std::string& text) { return Scan(text, text.capacity()); }

Result<RawObject> RawObject::Scan(std::string_view text) { return Scan(text, text.size()); }

Result<RawObject> RawObject::Scan(std::string_view text, size_t capacity) {
  if (!Trim(text).starts_with('{')) return Fail("invalid JSON: not an object");
  try {
    Scanner scanner;
    ondemand::document document = scanner.Open(text, capacity);
    RawObject object;
    object.readable_end_ = text.begin() + capacity;
    for (ondemand::field field : document.get_object()) {
      const char* key = scanner.Locate(field.key().raw());
      const std::string_view value = scanner.Skip(field.value());
      const std::string_view head(key, value.begin());
      object.members_.push_back({head.substr(0, head.rfind('"')), value});
    }
    TRY(CheckAtEnd(document));
    return object;
  } catch (const simdjson::simdjson_error& error) {
    return Fail("invalid JSON: {}", error.what());
  }
}

std::string_view RawObject::operator[](std::string_view key) const {
  const auto found = std::ranges::find(members_, key, &Member::key);
  return found == members_.end() ? "" : found->value;
}

std::string RawObject::Text(std::string_view key) const {
  const std::string_view text = (*this)[key];
  if (!text.starts_with('"')) return "";
  return JsonView(ParseJson(text).value_or(nullptr)).Text();
}

Result<std::vector<std::string_view>> RawObject::Items(std::string_view key) const {
  const std::string_view text = (*this)[key];
  if (!text.starts_with('[')) return Fail("invalid JSON: not an array");
  try {
    Scanner scanner;
    ondemand::document document = scanner.Open(text, readable_end_ - text.begin());
    std::vector<std::string_view> items;
    for (ondemand::value item : document.get_array()) items.push_back(scanner.Skip(item));
    TRY(CheckAtEnd(document));
    return items;
  } catch (const simdjson::simdjson_error& error) {
    return Fail("invalid JSON: {}", error.what());
  }
}

void EraseMembers(std::string& text, const RawObject& object,
                  std::initializer_list<std::string_view> keys) {
  // The members that stay move towards the front, so none overwrites one that is still to come.
  char* end = text.data();
  *end++ = '{';
  for (const auto& [key, value] : object.members()) {
    if (std::ranges::find(keys, key) != keys.end()) continue;
    if (end != text.data() + 1) *end++ = ',';
    const std::string_view member(key.begin() - 1, value.end());
    if (end != member.begin()) std::char_traits<char>::move(end, member.begin(), member.size());
    end += member.size();
  }
  *end++ = '}';
  text.resize(end - text.data());
}

}  // namespace veltrane
