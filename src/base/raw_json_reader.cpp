#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include <simdjson.h>

#include "base/json.h"
#include "base/raw_json.h"
#include "base/raw_json_blocks.h"

namespace veltrane {
namespace {

// The white space of JSON, which is all that the scanner steps over between tokens.
constexpr bool IsJsonSpace(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }

size_t SkipSpace(std::string_view text, size_t from) {
  from = std::min(from, text.size());
  while (from < text.size() && IsJsonSpace(text[from])) ++from;
  return from;
}

bool OnlySpace(std::string_view text, size_t begin, size_t end) {
  return SkipSpace(text, begin) >= end;
}

// Where the string that opens at `quote` closes.
size_t StringEnd(std::string_view text, size_t quote) {
  for (size_t at = quote + 1; at < text.size(); ++at) {
    if (text[at] == '\\') {
      ++at;
    } else if (text[at] == '"') {
      return at;
    }
  }
  return text.size();
}

// A mark's parts.
constexpr int kMarkByte = 56;
constexpr uint64_t kSpaced = uint64_t{1} << 55;
constexpr uint64_t kMarkPosition = kSpaced - 1;

bool AllSpace(const char* begin, const char* end) { return std::all_of(begin, end, IsJsonSpace); }

// Whether the text between a member's colon and what follows is a number, true, false or null, as
// the scanner takes and checks it.
bool IsPlainScalar(std::string_view text) {
  return !text.empty() && std::string_view("-0123456789tfn").contains(text.front()) &&
         ParseJson(text).has_value();
}

// Whether the scanner ends the member's value that opens at `open` where this reader's count of
// brackets does, at `close`. The scanner too only counts brackets inside a value, but only once it
// has read the value's first token, and an object's first key and colon.
bool StepsOver(std::string_view text, size_t open, size_t close) {
  size_t at = SkipSpace(text, open + 1);
  if (at == close) return text[open] == '{' ? text[close] == '}' : text[close] == ']';
  if (text[open] == '{') {
    if (text[at] != '"') return false;
    at = SkipSpace(text, StringEnd(text, at) + 1);
    if (text[at] != ':') return false;
    at = SkipSpace(text, at + 1);
  }
  switch (text[at]) {
    case ':':
    case ',':
    case ']':
    case '}':
      return false;
    case '"':
      // A string that a colon follows would be taken for a key.
      return text[SkipSpace(text, StringEnd(text, at) + 1)] != ':';
    default:
      return true;
  }
}

}  // namespace

void RawObjectReader::ScanBlock(const char* block, size_t position) {
  const BlockKinds kinds = Classify(block);
  const uint64_t quotes = kinds.quote & ~Escaped(kinds.backslash, escaped_);
  // Set from a string's opening quote up to, not including, its closing one.
  const uint64_t inside = PrefixXor(quotes) ^ in_string_;
  in_string_ = static_cast<uint64_t>(static_cast<int64_t>(inside) >> 63);
  // The scanner refuses a raw control character in a string.
  if ((kinds.control & inside) != 0) {
    plain_ = false;
    return;
  }

  const uint64_t openers = kinds.opener & ~inside;
  const uint64_t closers = kinds.closer & ~inside;
  // Deep below the kept levels, as most of a large text is, only the count matters.
  const int closed = CountBits(closers);
  if (depth_ - closed > levels_) {
    depth_ += CountBits(openers) - closed;
    // A block that is skipped lies inside a value whose inside is never looked at.
    spaced_to_end_ = false;
    return;
  }

  // What is looked at only within the kept levels.
  const uint64_t punctuation = quotes | (kinds.separator & ~inside);
  uint64_t pending = openers | closers | (Kept(depth_) ? punctuation : 0);
  while (pending != 0) {
    const int at = std::countr_zero(pending);
    const uint64_t bit = uint64_t{1} << at;
    pending &= pending - 1;
    if ((punctuation & bit) != 0) {
      AddMark(block, position, at);
      continue;
    }
    const bool opens = (openers & bit) != 0;
    // A second value, or a bracket that closes nothing.
    if (depth_ == 0 && (!opens || !marks_.empty())) {
      plain_ = false;
      return;
    }
    depth_ += opens ? 1 : -1;
    if (depth_ <= (opens ? levels_ + 1 : levels_)) AddMark(block, position, at);
    // From here on, the punctuation matters only within the kept levels.
    const uint64_t onwards = ~uint64_t{0} << at;
    pending = Kept(depth_) ? pending | (punctuation & onwards) : pending & ~punctuation;
  }
  const size_t last = marks_.empty() ? 0 : marks_.back() & kMarkPosition;
  spaced_to_end_ = last >= position ? AllSpace(block + (last - position) + 1, block + 64)
                                    : spaced_to_end_ && AllSpace(block, block + 64);
}

void RawObjectReader::AddMark(const char* block, size_t position, int at) {
  const size_t last = marks_.empty() ? 0 : marks_.back() & kMarkPosition;
  const bool spaced = !marks_.empty() && last >= position
                          ? AllSpace(block + (last - position) + 1, block + at)
                          : spaced_to_end_ && AllSpace(block, block + at);
  marks_.push_back((position + at) | (spaced ? kSpaced : 0) |
                   uint64_t{static_cast<unsigned char>(block[at])} << kMarkByte);
}

void RawObjectReader::Feed(std::string_view text) {
  for (; plain_ && scanned_ + 64 <= text.size(); scanned_ += 64) {
    ScanBlock(text.data() + scanned_, scanned_);
  }
  if (!plain_) return;
  // UTF-8 is checked up to the first byte of the last character, which may still be arriving.
  const auto continues = [&](size_t at) {
    return (static_cast<unsigned char>(text[at]) & 0xc0) == 0x80;
  };
  size_t end = text.size();
  const size_t lowest = std::max(validated_, end - std::min<size_t>(end, 4));
  while (end > lowest && continues(end - 1)) --end;
  if (end <= lowest) return;
  --end;
  if (!simdjson::validate_utf8(text.data() + validated_, end - validated_)) {
    plain_ = false;
    return;
  }
  validated_ = end;
}

Result<RawObject> RawObjectReader::Finish(const std::string& text) {
  Feed(text);
  if (plain_ && scanned_ < text.size()) {
    std::array<char, 64> tail;
    tail.fill(' ');
    std::memcpy(tail.data(), text.data() + scanned_, text.size() - scanned_);
    ScanBlock(tail.data(), scanned_);
    scanned_ = text.size();
  }
  if (plain_ && simdjson::validate_utf8(text.data() + validated_, text.size() - validated_)) {
    if (auto object = Members(text)) {
      finished_ = text;
      return *std::move(object);
    }
  }
  rescanned_ = true;
  return RawObject::Scan(text);
}

// Reads the structure of a text from the marks that a reader kept, and vouches for what it reads:
// JSON down to the levels that it is asked to walk, and below them values whose brackets balance.
class RawObjectReader::Walk {
 public:
  using Member = RawObject::Member;

  Walk(std::string_view text, const std::vector<uint64_t>& marks, int levels)
      : text_(text), marks_(marks), levels_(levels) {}

  char Mark(size_t index) const { return static_cast<char>(marks_[index] >> kMarkByte); }
  size_t Position(size_t index) const { return marks_[index] & kMarkPosition; }
  size_t size() const { return marks_.size(); }

  // Where the mark of that position is, if there is one.
  std::optional<size_t> Find(size_t position) const {
    const auto found = std::ranges::lower_bound(marks_, position, {},
                                                [](uint64_t mark) { return mark & kMarkPosition; });
    if (found == marks_.end() || (*found & kMarkPosition) != position) return {};
    return found - marks_.begin();
  }

  // The object that opens at the mark `open`, at `depth` (1 for the outermost), gives its members
  // to `members` and returns where it closes.
  std::optional<size_t> Object(size_t open, int depth, std::vector<Member>& members) const {
    if (open + 1 >= size()) return {};
    if (Mark(open + 1) == '}') return Spaced(open + 1) ? std::optional(open + 1) : std::nullopt;
    // Each member is a key's two quotes and a colon, then its value.
    for (size_t at = open + 1;;) {
      if (at + 2 >= size() || Mark(at) != '"' || Mark(at + 2) != ':' || !Spaced(at) ||
          !Spaced(at + 2)) {
        return {};
      }
      const std::string_view key =
          text_.substr(Position(at) + 1, Position(at + 1) - Position(at) - 1);
      std::string_view value;
      const auto next = Value(at + 2, depth + 1, value, nullptr);
      if (!next) return {};
      members.push_back({key, value});
      if (Mark(*next) == '}') return next;
      if (Mark(*next) != ',') return {};
      at = *next + 1;
    }
  }

  // The array that opens at the mark `open`, at `depth`, shows each element's text and, if it is
  // an object, its members to `element`, and returns where it closes.
  template <typename Visit>
  std::optional<size_t> Array(size_t open, int depth, const Visit& element) const {
    if (open + 1 >= size()) return {};
    if (Mark(open + 1) == ']') return Spaced(open + 1) ? std::optional(open + 1) : std::nullopt;
    for (size_t before = open;;) {
      std::string_view value;
      std::vector<Member> members;
      const auto next = Value(before, depth + 1, value, &members);
      if (!next || !element(value, members)) return {};
      if (Mark(*next) == ']') return next;
      if (Mark(*next) != ',') return {};
      before = *next;
    }
  }

 private:
  // Whether only white space lies between the mark `at` and the one before it.
  bool Spaced(size_t at) const { return (marks_[at] & kSpaced) != 0; }

  // The mark that closes the value that opens at the mark `open`, by the count of brackets, which
  // is all that the scanner looks at below the outermost object's members.
  std::optional<size_t> Close(size_t open) const {
    int64_t depth = 0;
    for (size_t at = open; at < size(); ++at) {
      const char mark = static_cast<char>(Mark(at) | 0x20);
      if (mark == '{') {
        ++depth;
      } else if (mark == '}' && --depth == 0) {
        return at;
      }
    }
    return {};
  }

  // The value that follows the mark `before`, at `depth`, with an object's members given to
  // `members` if it is given; returns the mark that follows the value, which only white space
  // separates from it.
  std::optional<size_t> Value(size_t before, int depth, std::string_view& value,
                              std::vector<Member>* members) const {
    const size_t at = before + 1;
    if (at >= size()) return {};
    const char symbol = Mark(at);
    if (symbol != '"' && symbol != '{' && symbol != '[') {
      // A number or a word: no mark before the comma or the end.
      const size_t begin = SkipSpace(text_, Position(before) + 1);
      size_t end = Position(at);
      while (end > begin && IsJsonSpace(text_[end - 1])) --end;
      value = text_.substr(begin, end - begin);
      return IsPlainScalar(value) ? std::optional(at) : std::nullopt;
    }
    if (!Spaced(at)) return {};
    std::optional<size_t> close = at + 1;
    if (symbol == '"') {
      // Two quotes.
    } else if (depth > levels_) {
      close = Close(at);
      if (!close || !StepsOver(text_, Position(at), Position(*close))) return {};
    } else if (symbol == '{') {
      std::vector<Member> ignored;
      close = Object(at, depth, members != nullptr ? *members : ignored);
    } else {
      close = Array(at, depth, [](std::string_view, const std::vector<Member>&) { return true; });
    }
    if (!close || *close + 1 >= size() || !Spaced(*close + 1)) return {};
    value = text_.substr(Position(at), Position(*close) - Position(at) + 1);
    return *close + 1;
  }

  std::string_view text_;
  const std::vector<uint64_t>& marks_;
  int levels_;
};

std::optional<RawObject> RawObjectReader::Members(const std::string& text) const {
  if (in_string_ != 0 || depth_ != 0 || marks_.size() < 2) return {};
  // The scanner's parser takes no longer text.
  if (text.size() > simdjson::SIMDJSON_MAXSIZE_BYTES) return {};
  const Walk walk(text, marks_, 1);
  const size_t last = marks_.size() - 1;
  if (walk.Mark(0) != '{' || !OnlySpace(text, 0, walk.Position(0)) || walk.Mark(last) != '}' ||
      !OnlySpace(text, walk.Position(last) + 1, text.size())) {
    return {};
  }
  RawObject object;
  object.readable_end_ = text.data() + text.capacity();
  if (walk.Object(0, 1, object.members_) != last) return {};
  return object;
}

std::optional<std::vector<RawObjectReader::Element>> RawObjectReader::Objects(
    std::string_view array) const {
  if (levels_ < 3 || finished_.empty() || !array.starts_with('[')) return {};
  const Walk walk(finished_, marks_, 3);
  const auto open = walk.Find(array.data() - finished_.data());
  if (!open) return {};
  std::vector<Element> elements;
  const auto element = [&](std::string_view text, std::vector<RawObject::Member>& members) {
    if (!text.starts_with('{')) return false;
    RawObject object;
    object.members_ = std::move(members);
    object.readable_end_ = text.data() + text.size();
    elements.push_back({text, std::move(object)});
    return true;
  };
  if (!walk.Array(*open, 2, element)) return {};
  return elements;
}

}  // namespace veltrane
