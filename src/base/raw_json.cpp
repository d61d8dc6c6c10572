#include "base/raw_json.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <memory>
#include <mutex>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <simdjson.h>

#include "base/json.h"
#include "base/text.h"

namespace veltrane {
namespace {

namespace ondemand = simdjson::ondemand;

static_assert(kScanPadding >= simdjson::SIMDJSON_PADDING);

// A parser's buffers grow with the largest text it has seen, so a few are kept for reuse. They
// belong to no thread: a thousand idle streams must not hold a thousand of them.
class Scanner {
 public:
  Scanner() {
    Shelf& shelf = TheShelf();
    const std::lock_guard lock(shelf.mutex);
    if (shelf.idle.empty()) {
      tools_ = std::make_unique<Tools>();
    } else {
      tools_ = std::move(shelf.idle.back());
      shelf.idle.pop_back();
    }
  }
  Scanner(const Scanner&) = delete;
  ~Scanner() {
    if (tools_->parser.capacity() > kLargestKept) return;
    Shelf& shelf = TheShelf();
    const std::lock_guard lock(shelf.mutex);
    if (shelf.idle.size() < kMostKept) shelf.idle.push_back(std::move(tools_));
  }

  // `capacity` bytes may be read from the start of `text`.
  ondemand::document Open(std::string_view text, size_t capacity) {
    original_ = scanned_ = text;
    if (capacity < text.size() + kScanPadding) {
      tools_->copy.reserve(text.size() + kScanPadding);
      scanned_ = tools_->copy.assign(text);
    }
    return tools_->parser.iterate(scanned_, scanned_.size() + kScanPadding);
  }

  // Where a position of the scanned text lies in the caller's.
  const char* Locate(const char* position) const {
    return original_.begin() + (position - scanned_.begin());
  }

  // Steps over a value and returns its text.
  std::string_view Skip(ondemand::value value) const {
    std::string_view text;
    if (const ondemand::json_type type = value.type(); type == ondemand::json_type::object) {
      text = ondemand::object(value.get_object()).raw_json();
    } else if (type == ondemand::json_type::array) {
      text = ondemand::array(value.get_array()).raw_json();
    } else {
      text = value.raw_json_token();
    }
    // The library's span runs up to the next token, and may include it.
    text = Trim(text.substr(0, scanned_.end() - text.begin()));
    if (text.ends_with(',')) text = Trim(text.substr(0, text.size() - 1));
    // Stepping over a number or a word does not look at it.
    if (!std::string_view("{[\"").contains(text.empty() ? ' ' : text.front()) && !ParseJson(text)) {
      throw simdjson::simdjson_error(simdjson::TAPE_ERROR);
    }
    return {Locate(text.begin()), text.size()};
  }

 private:
  static constexpr size_t kMostKept = 8;
  static constexpr size_t kLargestKept = 1 << 20;

  struct Tools {
    ondemand::parser parser;
    std::string copy;
  };
  struct Shelf {
    std::mutex mutex;
    std::vector<std::unique_ptr<Tools>> idle;
  };

  static Shelf& TheShelf() {
    // Never destroyed: detached threads may still scan while the process exits.
    static auto* const kShelf = new Shelf;
    return *kShelf;
  }

  std::unique_ptr<Tools> tools_;
  std::string_view original_;
  std::string_view scanned_;
};

// The bytes of a block of 64 that are of each kind, one bit for each, the first byte lowest.
struct BlockKinds {
  uint64_t quote = 0;
  uint64_t backslash = 0;
  uint64_t opener = 0;     // '{' and '['
  uint64_t closer = 0;     // '}' and ']'
  uint64_t separator = 0;  // ':' and ','
  uint64_t control = 0;    // below 0x20
};

BlockKinds Classify(const char* block) {
  BlockKinds kinds;
#if defined(__SSE2__)
  const auto bits = [](__m128i matches, int lane) {
    return uint64_t{static_cast<uint16_t>(_mm_movemask_epi8(matches))} << (16 * lane);
  };
#pragma GCC unroll 4
  for (int lane = 0; lane < 4; ++lane) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * lane));
    const auto is = [](__m128i lanes, char c) { return _mm_cmpeq_epi8(lanes, _mm_set1_epi8(c)); };
    // '[' and '{', ']' and '}' differ only in the bit 0x20.
    const __m128i folded = _mm_or_si128(bytes, _mm_set1_epi8(0x20));
    const __m128i highest_control = _mm_set1_epi8(0x1f);
    kinds.quote |= bits(is(bytes, '"'), lane);
    kinds.backslash |= bits(is(bytes, '\\'), lane);
    kinds.opener |= bits(is(folded, '{'), lane);
    kinds.closer |= bits(is(folded, '}'), lane);
    kinds.separator |= bits(_mm_or_si128(is(bytes, ':'), is(bytes, ',')), lane);
    kinds.control |=
        bits(_mm_cmpeq_epi8(_mm_max_epu8(bytes, highest_control), highest_control), lane);
  }
#else
  for (int i = 0; i < 64; ++i) {
    const auto c = static_cast<unsigned char>(block[i]);
    const uint64_t bit = uint64_t{1} << i;
    if (c == '"') kinds.quote |= bit;
    if (c == '\\') kinds.backslash |= bit;
    if ((c | 0x20) == '{') kinds.opener |= bit;
    if ((c | 0x20) == '}') kinds.closer |= bit;
    if (c == ':' || c == ',') kinds.separator |= bit;
    if (c < 0x20) kinds.control |= bit;
  }
#endif
  return kinds;
}

// The bytes that a backslash escapes. `carry` is 1 when the block's first byte is escaped, and
// becomes whether the next block's is.
uint64_t Escaped(uint64_t backslash, uint64_t& carry) {
  uint64_t escaped = std::exchange(carry, 0);
  for (uint64_t escapes = backslash & ~escaped; escapes != 0;) {
    const int at = std::countr_zero(escapes);
    if (at == 63) {
      carry = 1;
      break;
    }
    escaped |= uint64_t{2} << at;
    escapes &= ~(uint64_t{3} << at);
  }
  return escaped;
}

// The bits that are set. std::popcount is a call into libgcc on plain x86-64.
int CountBits(uint64_t bits) {
  bits -= (bits >> 1) & 0x5555555555555555;
  bits = (bits & 0x3333333333333333) + ((bits >> 2) & 0x3333333333333333);
  bits = (bits + (bits >> 4)) & 0x0f0f0f0f0f0f0f0f;
  return static_cast<int>((bits * 0x0101010101010101) >> 56);
}

// Each bit set where an odd number of bits at or below it are set.
uint64_t PrefixXor(uint64_t bits) {
  bits ^= bits << 1;
  bits ^= bits << 2;
  bits ^= bits << 4;
  bits ^= bits << 8;
  bits ^= bits << 16;
  bits ^= bits << 32;
  return bits;
}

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

Status CheckAtEnd(ondemand::document& document) {
  if (document.current_location().error() == simdjson::OUT_OF_BOUNDS) return {};
  return Fail("invalid JSON: text follows the value");
}

}  // namespace

Result<RawObject> RawObject::Scan(const std::string& text) { return Scan(text, text.capacity()); }

Result<RawObject> RawObject::Scan(std::string_view text) { return Scan(text, text.size()); }

Result<RawObject> RawObject::Scan(std::string_view text, size_t capacity) {
  if (!Trim(text).starts_with('{')) return Fail("invalid JSON: not an object");
  try {
    Scanner scanner;
    ondemand::document document = scanner.Open(text, capacity);
    RawObject object;
    object.readable_end_ = text.begin() + capacity;
    for (ondemand::field field : document.get_object()) {
      const char* key = scanner.Locate(field.key().raw());
      const std::string_view value = scanner.Skip(field.value());
      const std::string_view head(key, value.begin());
      object.members_.push_back({head.substr(0, head.rfind('"')), value});
    }
    TRY(CheckAtEnd(document));
    return object;
  } catch (const simdjson::simdjson_error& error) {
    return Fail("invalid JSON: {}", error.what());
  }
}

std::string_view RawObject::operator[](std::string_view key) const {
  const auto found = std::ranges::find(members_, key, &Member::key);
  return found == members_.end() ? "" : found->value;
}

std::string RawObject::Text(std::string_view key) const {
  const std::string_view text = (*this)[key];
  if (!text.starts_with('"')) return "";
  return JsonView(ParseJson(text).value_or(nullptr)).Text();
}

Result<std::vector<std::string_view>> RawObject::Items(std::string_view key) const {
  const std::string_view text = (*this)[key];
  if (!text.starts_with('[')) return Fail("invalid JSON: not an array");
  try {
    Scanner scanner;
    ondemand::document document = scanner.Open(text, readable_end_ - text.begin());
    std::vector<std::string_view> items;
    for (ondemand::value item : document.get_array()) items.push_back(scanner.Skip(item));
    TRY(CheckAtEnd(document));
    return items;
  } catch (const simdjson::simdjson_error& error) {
    return Fail("invalid JSON: {}", error.what());
  }
}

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

void EraseMembers(std::string& text, const RawObject& object,
                  std::initializer_list<std::string_view> keys) {
  // The members that stay move towards the front, so none overwrites one that is still to come.
  char* end = text.data();
  *end++ = '{';
  for (const auto& [key, value] : object.members()) {
    if (std::ranges::find(keys, key) != keys.end()) continue;
    if (end != text.data() + 1) *end++ = ',';
    const std::string_view member(key.begin() - 1, value.end());
    if (end != member.begin()) std::char_traits<char>::move(end, member.begin(), member.size());
    end += member.size();
  }
  *end++ = '}';
  text.resize(end - text.data());
}

}  // namespace veltrane
