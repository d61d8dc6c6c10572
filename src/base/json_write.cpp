#include <array>
#include <charconv>
#include <cmath>

#include "base/json.h"
#include "base/utf8.h"

namespace veltrane {
namespace {

bool IsPlain(unsigned char c) {
  return c >= 0x20 && c < 0x80 && c != '"' && c != '\\' && c != '<' && c != '>' && c != '&';
}

// Writes the character that `text` begins with, which is not plain, and returns its length.
size_t AppendSpecial(std::string& out, std::string_view text) {
  constexpr std::string_view kSpecial = "\"\\\n\r\t";
  constexpr std::string_view kEscaped = "\"\\nrt";
  const auto [kind, length] = FirstSequence(text);
  if (kind != Utf8Sequence::kCharacter) {
    out += "\\ufffd";
    return 1;
  }
  if (length > 1) {
    out += text.substr(0, length);
  } else if (const size_t at = kSpecial.find(text.front()); at != std::string_view::npos) {
    out += {'\\', kEscaped[at]};
  } else {
    out += fmt::format("\\u{:04x}", static_cast<int>(text.front()));
  }
  return length;
}

void Append(std::string& out, std::string_view text) {
  out += '"';
  while (!text.empty()) {
    size_t plain = 0;
    while (plain < text.size() && IsPlain(text[plain])) ++plain;
    out += text.substr(0, plain);
    text.remove_prefix(plain);
    if (!text.empty()) text.remove_prefix(AppendSpecial(out, text));
  }
  out += '"';
}

// The shortest digits that read back as the same number, with an exponent only at the extremes.
void Append(std::string& out, double number) {
  if (!std::isfinite(number)) {
    out += "null";
    return;
  }
  const double size = std::abs(number);
  const bool extreme = size != 0 && (size < 1e-6 || size >= 1e21);
  std::array<char, 48> digits;
  out.append(digits.begin(),
             std::to_chars(digits.begin(), digits.end(), number,
                           extreme ? std::chars_format::scientific : std::chars_format::fixed)
                 .ptr);
}

void Append(std::string& out, const json::value& value);

void Append(std::string& out, const json::object& object) {
  out += '{';
  for (const auto& member : object) {
    if (&member != object.begin()) out += ',';
    Append(out, std::string_view(member.key()));
    out += ':';
    Append(out, member.value());
  }
  out += '}';
}

void Append(std::string& out, const json::array& array) {
  out += '[';
  for (const auto& item : array) {
    if (&item != array.begin()) out += ',';
    Append(out, item);
  }
  out += ']';
}

void Append(std::string& out, const json::value& value) {
  switch (value.kind()) {
    case json::kind::null:
      out += "null";
      break;
    case json::kind::bool_:
      out += value.get_bool() ? "true" : "false";
      break;
    case json::kind::int64:
      out += std::to_string(value.get_int64());
      break;
    case json::kind::uint64:
      out += std::to_string(value.get_uint64());
      break;
    case json::kind::double_:
      Append(out, value.get_double());
      break;
    case json::kind::string:
      Append(out, std::string_view(value.get_string()));
      break;
    case json::kind::array:
      Append(out, value.get_array());
      break;
    case json::kind::object:
      Append(out, value.get_object());
      break;
  }
}

}  // namespace

std::string WriteJson(const json::value& value) {
  std::string text;
  Append(text, value);
  return text;
}

std::string WriteJson(const json::object& object) {
  std::string text;
  Append(text, object);
  return text;
}

}  // namespace veltrane
