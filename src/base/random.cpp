#include "base/random.h"

#include <random>
#include <string_view>

namespace veltrane {

std::string RandomStringDefined(size_t size) {
  constexpr std::string_view kLetterRunes = "abcdefghijklmnopqrstuvwxyz1234567890";
  std::random_device source;
  std::uniform_int_distribution<size_t> index(0, kLetterRunes.size() - 1);
  std::string text(size, ' ');
  for (char& c : text) c = kLetterRunes[index(source)];
  return text;
}

}  // namespace veltrane
