/*
 * Tells whether a text starts with a whole character, a cut-off one or an invalid byte, and cleans
 * streams by that answer. Next copies or replaces sequence after sequence and holds back an
 * unfinished end. Finish must follow the last chunk, or that end is lost.
 */
#include "base/utf8.h"

#include <utility>

namespace veltrane {

Utf8Sequence FirstSequence(std::string_view text) {
  const auto lead = static_cast<unsigned char>(text.front());
  if (lead < 0x80) return {Utf8Sequence::kCharacter, 1};
  // 0x80 to 0xBF only continue a character, 0xC0 and 0xC1 could only begin overlong forms, and
  // 0xF5 upwards would pass U+10FFFF.
  if (lead < 0xC2 || lead > 0xF4) return {Utf8Sequence::kInvalid, 1};

  const size_t length = lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  // The second byte's range rules out overlong forms, surrogates and what lies past U+10FFFF.
  int low = lead == 0xE0 ? 0xA0 : lead == 0xF0 ? 0x90 : 0x80;
  int high = lead == 0xED ? 0x9F : lead == 0xF4 ? 0x8F : 0xBF;
  for (size_t i = 1; i < length; ++i, low = 0x80, high = 0xBF) {
    if (i == text.size()) return {Utf8Sequence::kCutShort, i};
    const auto byte = static_cast<unsigned char>(text[i]);
    // Gives up the lead byte alone, so that the next is looked at afresh: E2 41 becomes U+FFFD and
    // then A.
    if (byte < low || byte > high) return {Utf8Sequence::kInvalid, 1};
  }
  return {Utf8Sequence::kCharacter, length};
}

void AppendUtf8(std::string& text, char32_t code_point) {
  if (code_point < 0x80) {
    text += static_cast<char>(code_point);
  } else if (code_point > 0x10FFFF || (code_point >= 0xD800 && code_point <= 0xDFFF)) {
    text += kReplacementCharacter;
  } else {
    int rest = code_point < 0x800 ? 1 : code_point < 0x10000 ? 2 : 3;
    // The cast keeps the low byte: for U+20AC, 0xFF80 >> 2 ends in 0xE0, and the top bits, 2, make
    // it 0xE2.
    text += static_cast<char>((0xFF80U >> rest) | (code_point >> (6 * rest)));
    while (rest-- > 0) text += static_cast<char>(0x80 | ((code_point >> (6 * rest)) & 0x3F));
  }
}

std::string Utf8Pieces::Next(std::string_view chunk) {
  std::string bytes = std::exchange(held_, {});
  bytes.append(chunk);
  std::string text;
  text.reserve(bytes.size());
  std::string_view rest = bytes;
  while (!rest.empty()) {
    const Utf8Sequence sequence = FirstSequence(rest);
    if (sequence.kind == Utf8Sequence::kCutShort) {
      held_.assign(rest);
      break;
    }
    if (sequence.kind == Utf8Sequence::kInvalid) {
      text.append(kReplacementCharacter);
    } else {
      text.append(rest.substr(0, sequence.length));
    }
    rest.remove_prefix(sequence.length);
  }
  return text;
}

std::string Utf8Pieces::Finish() {
  if (std::exchange(held_, {}).empty()) return {};
  return std::string(kReplacementCharacter);
}

}  // namespace veltrane
