// Small operations on texts. Case and white space are those of ASCII, whatever the locale.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace veltrane {

// The pieces between the separators, empty ones included: an empty text is one empty piece.
std::vector<std::string> Split(std::string_view text, char separator);
std::string Join(std::span<const std::string> pieces, std::string_view separator);
std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to);

// `text` without the white space at its ends.
std::string_view Trim(std::string_view text);

std::string ToLower(std::string_view text);
std::string ToUpper(std::string_view text);
bool EqualsIgnoreCase(std::string_view a, std::string_view b);

constexpr bool IsDigit(char c) { return c >= '0' && c <= '9'; }
constexpr bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Whether `text` is one or more decimal digits.
bool IsDigits(std::string_view text);

// An optional sign and decimal digits that fit 64 bits; nothing for any other text.
std::optional<int64_t> ParseInt(std::string_view text);

// 1, t, T, TRUE, true, True and their opposites; nothing for any other text.
std::optional<bool> ParseBool(std::string_view text);

// `text` in double quotes, with quotes, backslashes, control characters and the Unicode line ends
// U+0085, U+2028 and U+2029 escaped ("\x1b", "\u2028"), so that it stays on one line for any
// reader.
std::string Quote(std::string_view text);

}  // namespace veltrane
