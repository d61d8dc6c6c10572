#include "base/config/escape.h"

#include <algorithm>
#include <charconv>
#include <cstdint>

#include "base/utf8.h"

namespace veltrane {

Result<std::string> ResolveEscapes(std::string_view text) {
  constexpr std::string_view kLetters = "nrtf";
  constexpr std::string_view kMeanings = "\n\r\t\f";
  std::string resolved;
  for (size_t at = 0; at < text.size(); ++at) {
    if (text[at] != '\\' || at + 1 == text.size()) {
      resolved += text[at];
    } else if (text[++at] == 'u') {
      const std::string_view digits = text.substr(at + 1, 4);
      uint32_t code_point = 0;
      if (std::from_chars(digits.begin(), digits.end(), code_point, 16).ptr - digits.begin() != 4) {
        return Fail("invalid unicode escape");
      }
      AppendUtf8(resolved, code_point);
      at += digits.size();
    } else {
      const size_t letter = kLetters.find(text[at]);
      resolved += letter == std::string_view::npos ? text[at] : kMeanings[letter];
    }
  }
  return resolved;
}

size_t FindUnescaped(std::string_view text, std::string_view characters) {
  size_t at = 0;
  while (at < text.size() && !characters.contains(text[at])) at += text[at] == '\\' ? 2 : 1;
  return std::min(at, text.size());
}

}  // namespace veltrane
