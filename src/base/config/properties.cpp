#include <algorithm>

#include "base/config/escape.h"
#include "base/config/formats.h"
#include "base/text.h"

namespace veltrane {
namespace {

std::string_view SkipBlanks(std::string_view text) {
  return text.substr(std::min(text.find_first_not_of(" \t\f"), text.size()));
}

// An odd number of backslashes at its end joins a line to the next.
bool IsContinued(std::string_view line) {
  return (line.size() - (line.find_last_not_of('\\') + 1)) % 2 == 1;
}

Status AddProperty(json::object& properties, std::string_view line) {
  const size_t key_end = FindUnescaped(line, "=: \t\f");
  std::string_view value = SkipBlanks(line.substr(key_end));
  if (value.starts_with('=') || value.starts_with(':')) value = SkipBlanks(value.substr(1));
  const auto key = TRY(ResolveEscapes(line.substr(0, key_end)));
  properties[key] = TRY(ResolveEscapes(value));
  return {};
}

}  // namespace

Result<json::value> ParseProperties(std::string_view text) {
  json::object properties;
  std::string pending;
  for (const auto& raw_line : Split(ReplaceAll(text, "\r\n", "\n") + "\n", '\n')) {
    const std::string_view line = SkipBlanks(raw_line);
    if (pending.empty() && (line.empty() || line.front() == '#' || line.front() == '!')) continue;
    pending += line;
    if (IsContinued(line)) {
      pending.pop_back();
    } else {
      TRY(Explain("properties", AddProperty(properties, std::exchange(pending, ""))));
    }
  }
  return properties;
}

}  // namespace veltrane
