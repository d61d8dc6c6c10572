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

// Cuts a stream of bytes that ought to be UTF-8 into texts that are: a character that a chunk
// ends inside waits for the next chunk, and a byte that can begin no character becomes U+FFFD.
class Utf8Pieces {
 public:
  // The valid text that `chunk` completes; may be empty.
  std::string Next(std::string_view chunk);
  // At the end of the stream: a character left unfinished, as U+FFFD, or nothing.
  std::string Finish();

 private:
  std::string held_;
};

}  // namespace veltrane
