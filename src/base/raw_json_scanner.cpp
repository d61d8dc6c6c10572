#include "base/raw_json_scanner.h"

#include <mutex>
#include <vector>

#include "base/json.h"
#include "base/raw_json.h"
#include "base/text.h"

namespace veltrane {
namespace {

namespace ondemand = simdjson::ondemand;

static_assert(kScanPadding >= simdjson::SIMDJSON_PADDING);

constexpr size_t kMostKept = 8;
constexpr size_t kLargestKept = 1 << 20;

}  // namespace

struct Scanner::Shelf {
  std::mutex mutex;
  std::vector<std::unique_ptr<Tools>> idle;
};

Scanner::Shelf& Scanner::TheShelf() {
  // Never destroyed: detached threads may still scan while the process exits.
  static auto* const kShelf = new Shelf;
  return *kShelf;
}

Scanner::Scanner() {
  Shelf& shelf = TheShelf();
  const std::lock_guard lock(shelf.mutex);
  if (shelf.idle.empty()) {
    tools_ = std::make_unique<Tools>();
  } else {
    tools_ = std::move(shelf.idle.back());
    shelf.idle.pop_back();
  }
}

Scanner::~Scanner() {
  if (tools_->parser.capacity() > kLargestKept) return;
  Shelf& shelf = TheShelf();
  const std::lock_guard lock(shelf.mutex);
  if (shelf.idle.size() < kMostKept) shelf.idle.push_back(std::move(tools_));
}

ondemand::document Scanner::Open(std::string_view text, size_t capacity) {
  original_ = scanned_ = text;
  if (capacity < text.size() + kScanPadding) {
    tools_->copy.reserve(text.size() + kScanPadding);
    scanned_ = tools_->copy.assign(text);
  }
  return tools_->parser.iterate(scanned_, scanned_.size() + kScanPadding);
}

std::string_view Scanner::Skip(ondemand::value value) const {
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

}  // namespace veltrane
