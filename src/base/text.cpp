#include "base/text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <iterator>

#include <fmt/core.h>

namespace veltrane {
namespace {

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// What Quote escapes with a backslash and a letter.
constexpr std::string_view kSpecial = "\"\\\n\r\t";
constexpr std::string_view kEscaped = "\"\\nrt";

// The Unicode line ends beyond the control characters, at which many readers of a log split a
// line too.
struct LineEnd {
  std::string_view bytes;
  std::string_view escaped;
};
constexpr LineEnd kLineEnds[] = {
    {"\xc2\x85", "\\u0085"}, {"\xe2\x80\xa8", "\\u2028"}, {"\xe2\x80\xa9", "\\u2029"}};

// The bytes at which Quote may have to escape: the rest are copied in runs, since it writes every
// log line.
constexpr auto kMayEscape = [] {
  std::array<bool, 256> may{};
  for (size_t byte = 0; byte < 0x20; ++byte) may[byte] = true;
  may[0x7f] = true;
  for (const char c : kSpecial) may[static_cast<unsigned char>(c)] = true;
  for (const auto& line_end : kLineEnds) may[static_cast<unsigned char>(line_end.bytes[0])] = true;
  return may;
}();

}  // namespace

std::vector<std::string> Split(std::string_view text, char separator) {
  std::vector<std::string> pieces;
  for (;;) {
    const size_t end = text.find(separator);
    pieces.emplace_back(text.substr(0, end));
    if (end == std::string_view::npos) return pieces;
    text.remove_prefix(end + 1);
  }
}

std::string Join(std::span<const std::string> pieces, std::string_view separator) {
  std::string text;
  for (const auto& piece : pieces) {
    if (&piece != pieces.data()) text += separator;
    text += piece;
  }
  return text;
}

std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to) {
  std::string result;
  for (size_t at = 0; !from.empty() && (at = text.find(from)) != std::string_view::npos;) {
    result.append(text.substr(0, at)).append(to);
    text.remove_prefix(at + from.size());
  }
  return result.append(text);
}

std::string_view Trim(std::string_view text) {
  constexpr std::string_view kSpace = " \t\n\v\f\r";
  text.remove_prefix(std::min(text.find_first_not_of(kSpace), text.size()));
  return text.substr(0, text.find_last_not_of(kSpace) + 1);
}

std::string ToLower(std::string_view text) {
  std::string result(text);
  std::ranges::transform(result, result.begin(), Lower);
  return result;
}

std::string ToUpper(std::string_view text) {
  std::string result(text);
  std::ranges::transform(result, result.begin(), Upper);
  return result;
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, {}, Lower, Lower);
}

bool IsDigits(std::string_view text) { return !text.empty() && std::ranges::all_of(text, IsDigit); }

std::optional<int64_t> ParseInt(std::string_view text) {
  if (text.starts_with('+') && IsDigits(text.substr(1))) text.remove_prefix(1);
  int64_t value = 0;
  const auto [end, error] = std::from_chars(text.begin(), text.end(), value);
  if (error != std::errc() || end != text.end()) return std::nullopt;
  return value;
}

std::optional<bool> ParseBool(std::string_view text) {
  for (const char* word : {"1", "t", "T", "TRUE", "true", "True"}) {
    if (text == word) return true;
  }
  for (const char* word : {"0", "f", "F", "FALSE", "false", "False"}) {
    if (text == word) return false;
  }
  return std::nullopt;
}

std::string Quote(std::string_view text) {
  std::string quoted;
  quoted.reserve(text.size() + 2);
  quoted += '"';
  size_t copied = 0;
  for (size_t at = 0; at < text.size(); ++at) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if (!kMayEscape[byte]) continue;
    quoted.append(text.substr(copied, at - copied));
    copied = at + 1;
    if (const size_t special = kSpecial.find(text[at]); special != std::string_view::npos) {
      quoted += {'\\', kEscaped[special]};
    } else if (byte < 0x20 || byte == 0x7f) {
      fmt::format_to(std::back_inserter(quoted), "\\x{:02x}", byte);
    } else {
      const auto rest = text.substr(at);
      const auto* end = std::ranges::find_if(
          kLineEnds, [&](const LineEnd& line_end) { return rest.starts_with(line_end.bytes); });
      if (end == std::end(kLineEnds)) {
        quoted += text[at];
      } else {
        quoted += end->escaped;
        copied = at + end->bytes.size();
        at = copied - 1;
      }
    }
  }
  quoted.append(text.substr(copied));
  return quoted += '"';
}

}  // namespace veltrane
