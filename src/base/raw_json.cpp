#include "base/raw_json.h"

#include <algorithm>
#include <memory>
#include <mutex>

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
