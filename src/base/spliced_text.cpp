#include "base/spliced_text.h"

namespace veltrane {

const std::string& SplicedText::Hold(std::string text) {
  return *held_.emplace_back(std::make_unique<const std::string>(std::move(text)));
}

void SplicedText::Append(std::string_view piece) {
  if (piece.empty()) return;
  size_ += piece.size();
  if (!pieces_.empty() && pieces_.back().data() + pieces_.back().size() == piece.data()) {
    pieces_.back() = {pieces_.back().data(), pieces_.back().size() + piece.size()};
  } else {
    pieces_.push_back(piece);
  }
}

void SplicedText::Append(SplicedText other) {
  for (auto& text : other.held_) held_.push_back(std::move(text));
  for (const std::string_view piece : other.pieces_) Append(piece);
}

std::string SplicedText::Joined() const {
  std::string text;
  text.reserve(size_);
  for (const std::string_view piece : pieces_) text += piece;
  return text;
}

}  // namespace veltrane
