// JSON that stays text. Large answers are checked, taken apart and spliced here at memory speed,
// without a tree ever being built.
#pragma once

#include <initializer_list>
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
  static Result<RawObject> Scan(std::string_view text, size_t capacity);

  std::vector<Member> members_;
  const char* readable_end_ = nullptr;  // of the memory that the text lies in
};

// Cuts the members named `keys` out of `text`, of which `object` is the scan. The scan is void
// afterwards.
void EraseMembers(std::string& text, const RawObject& object,
                  std::initializer_list<std::string_view> keys);

}  // namespace veltrane
