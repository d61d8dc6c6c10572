#include "base/base64.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace veltrane {
namespace {

constexpr std::string_view kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr auto kDigitValues = [] {
  std::array<int, 256> values{};
  values.fill(-1);
  for (int i = 0; i < 64; ++i) values[kAlphabet[i]] = i;
  return values;
}();

auto IllegalAt(size_t position) { return Fail("illegal base64 data at input byte {}", position); }

// Checks the padding that begins at `at`, after `digits` digits of the last group.
Status CheckPadding(std::string_view text, size_t at, int digits) {
  const auto next = [&](size_t from) {
    return std::min(text.find_first_not_of("\r\n", from + 1), text.size());
  };
  if (digits < 2) return IllegalAt(at);
  at = next(at);
  if (digits == 2) {
    if (at == text.size()) return IllegalAt(at);
    if (text[at] != '=') return IllegalAt(at - 1);
    at = next(at);
  }
  if (at < text.size()) return IllegalAt(at);
  return {};
}

}  // namespace

std::string EncodeBase64(std::string_view bytes) {
  std::string text;
  for (size_t at = 0; at < bytes.size(); at += 3) {
    const size_t count = std::min<size_t>(3, bytes.size() - at);
    uint32_t group = 0;
    for (size_t i = 0; i < count; ++i) {
      group |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + i])) << (16 - 8 * i);
    }
    for (size_t i = 0; i < 4; ++i)
      text += i <= count ? kAlphabet[(group >> (18 - 6 * i)) & 63] : '=';
  }
  return text;
}

Result<std::string> DecodeBase64(std::string_view text) {
  std::string bytes(text.size() * 3 / 4, '\0');
  char* end = bytes.data();
  uint32_t bits = 0;
  int digits = 0;  // of the current group
  for (size_t at = 0; at < text.size(); ++at) {
    const int value = kDigitValues[static_cast<unsigned char>(text[at])];
    if (value >= 0) {
      bits = bits << 6 | value;
      if (digits > 0) *end++ = static_cast<char>(bits >> (6 - 2 * digits));
      digits = (digits + 1) % 4;
    } else if (text[at] == '=') {
      TRY(CheckPadding(text, at, std::exchange(digits, 0)));
      break;
    } else if (text[at] != '\r' && text[at] != '\n') {
      return IllegalAt(at);
    }
  }
  if (digits > 0) return IllegalAt(text.size() - digits);
  bytes.resize(end - bytes.data());
  return bytes;
}

}  // namespace veltrane
