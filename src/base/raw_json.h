// JSON that stays text. Large answers are checked, taken apart and spliced here at memory speed,
// without a tree ever being built.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace veltrane {

// The text of one JSON value, to be passed on as it is.
struct RawJson {
  std::string text;
};

// A string with this much spare capacity is scanned where it lies; any other is copied first.
inline constexpr size_t kScanPadding = 64;

// The members of a JSON object, as views into its text, which must outlive this.
class RawObject {
 public:
  struct Member {
    std::string_view key;    // between the quotes, as written
    std::string_view value;  // the value's JSON text
  };

  // Fails unless the text is one object, with well-formed strings and balanced brackets.
  static Result<RawObject> Scan(const std::string& text);
  static Result<RawObject> Scan(std::string_view text);

  const std::vector<Member>& members() const { return members_; }

  // The JSON text of the member's value; empty when there is no such member.
  std::string_view operator[](std::string_view key) const;

  // The member's value if it is a string; otherwise empty.
  std::string Text(std::string_view key) const;

  // The JSON texts of the member's elements. Fails unless it is an array.
  Result<std::vector<std::string_view>> Items(std::string_view key) const;

 private:
  friend class RawObjectReader;

  static Result<RawObject> Scan(std::string_view text, size_t capacity);

  std::vector<Member> members_;
  const char* readable_end_ = nullptr;  // of the memory that the text lies in
};

// Checks an object's text while the rest of it is still arriving, so that little is left to do
// after its last byte: Finish then gives what RawObject::Scan gives for the whole text, failures
// and their wording included. The reader takes 64 bytes at a time, carries strings, escapes and
// the depth of brackets from one block to the next, and keeps where the punctuation of the
// outermost object lies, and that of the values within it down to the levels that it is asked to
// keep. Below those it counts brackets, as Scan does inside a member's value, without matching
// them. A text that it cannot vouch for by itself (anything but one object whose members are each
// a key, a colon and a value, and whose kept levels are well-formed JSON) it leaves to Scan, which
// reads it all again: a broken answer costs that second reading, a well-formed one does not.
// Belongs to one thread.
class RawObjectReader {
 public:
  // Level 1 is the outermost object's members; each level more keeps the members or elements of
  // the values one level further in.
  explicit RawObjectReader(int levels = 1) : levels_(levels) {}

  // `text` is all that has arrived so far: at each call the same text, grown at its end.
  void Feed(std::string_view text);

  // The scan of the whole text, which is the one last fed or its continuation. Called once.
  Result<RawObject> Finish(const std::string& text);

  // Whether Finish left the text to Scan.
  bool rescanned() const { return rescanned_; }

  struct Element {
    std::string_view text;
    RawObject object;  // as RawObject::Scan gives it for `text` alone
  };

  // After a Finish that did without Scan, by a reader that keeps three levels: the elements of
  // `array`, the value of a member of what Finish gave. None unless it is an array of objects.
  std::optional<std::vector<Element>> Objects(std::string_view array) const;

 private:
  class Walk;

  void ScanBlock(const char* block, size_t position);
  void AddMark(const char* block, size_t position, int at);
  std::optional<RawObject> Members(const std::string& text) const;
  bool Kept(int64_t depth) const { return depth >= 1 && depth <= levels_; }

  const int levels_;
  size_t scanned_ = 0;      // in whole blocks
  size_t validated_ = 0;    // as UTF-8, up to the first byte of a character
  uint64_t in_string_ = 0;  // all ones when the last block ended inside a string
  uint64_t escaped_ = 0;    // 1 when the next block's first byte is escaped
  int64_t depth_ = 0;       // the brackets outside strings opened and not closed
  bool plain_ = true;       // false once the text is left to Scan
  bool rescanned_ = false;
  std::string_view finished_;  // the text that Finish read without Scan
  // Where the outermost object's brackets lie, and within the kept levels the quotes, colons,
  // commas and brackets, and the brackets of the values one level further in. Each has its
  // position in its low bits, its byte in its highest, and kSpaced: whether only white space lies
  // between it and the mark before. So the marks are read without going back to the text, which
  // has long left the processor's caches when a large one has arrived.
  std::vector<uint64_t> marks_;
  bool spaced_to_end_ = false;  // whether the last block ended in white space since its last mark
};

// Cuts the members named `keys` out of `text`, of which `object` is the scan. The scan is void
// afterwards.
void EraseMembers(std::string& text, const RawObject& object,
                  std::initializer_list<std::string_view> keys);

}  // namespace veltrane
