// A text put together from pieces of others without copying them.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace veltrane {

// A text in pieces, each a view into a text that it holds or into one that lives for ever. A large
// text is amended this way, and written out piece by piece, never copied together. Moving it keeps
// the views valid. Belongs to one thread at a time.
class SplicedText {
 public:
  SplicedText() = default;
  SplicedText(SplicedText&&) noexcept = default;
  SplicedText& operator=(SplicedText&&) noexcept = default;
  // A copy's views would point into the original.
  SplicedText(const SplicedText&) = delete;
  SplicedText& operator=(const SplicedText&) = delete;

  // Holds `text` for pieces to point into. It stays where it is for as long as this lives.
  const std::string& Hold(std::string text);

  // Appends a piece. One that goes on where the last one ends joins it.
  void Append(std::string_view piece);
  // Appends the pieces of `other`, and holds what it held.
  void Append(SplicedText other);

  const std::vector<std::string_view>& pieces() const { return pieces_; }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

  // The pieces copied together.
  std::string Joined() const;

 private:
  std::vector<std::unique_ptr<const std::string>> held_;
  std::vector<std::string_view> pieces_;
  size_t size_ = 0;
};

}  // namespace veltrane
