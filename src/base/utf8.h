// The rules of UTF-8, for code that must not emit anything else.
#pragma once

#include <string>
#include <string_view>

namespace veltrane {

// U+FFFD, which stands in for bytes that are no character.
inline constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

// What a text begins with.
struct Utf8Sequence {
  enum Kind {
    kCharacter,  // `length` bytes that are one character
    kCutShort,   // the beginning of a character, and then the end of the text
    kInvalid,    // one byte that begins no character here
  };
  Kind kind;
  size_t length;
};

// Classifies the first bytes of `text`, which must not be empty.
Utf8Sequence FirstSequence(std::string_view text);

// Appends the encoding of a code point; of U+FFFD if it is a surrogate or out of range.
void AppendUtf8(std::string& text, char32_t code_point);

}  // namespace veltrane
