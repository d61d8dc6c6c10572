#include "kube/quantity.h"

#include <algorithm>
#include <array>
#include <limits>

#include "base/text.h"

namespace veltrane::kube {
namespace {

using Limits = std::numeric_limits<int64_t>;

// Sums are written out in full, so a text as short as "1e999999999" could take all memory.
// Kubernetes takes such a text.
constexpr int64_t kMaxDigits = 1000;
constexpr int64_t kNano = -9;
constexpr int64_t kExa = 18;

// Each is a thousand times the one before, from kNano to kExa.
constexpr std::array<std::string_view, 10> kDecimalSuffixes = {"n", "u", "m", "",  "k",
                                                               "M", "G", "T", "P", "E"};
// Each is 1024 times the one before.
constexpr std::array<std::string_view, 7> kBinarySuffixes = {"",   "Ki", "Mi", "Gi",
                                                             "Ti", "Pi", "Ei"};

// Arithmetic on whole numbers of any size, written as decimal digits without leading zeros.

bool Less(std::string_view a, std::string_view b) {
  return a.size() != b.size() ? a.size() < b.size() : a < b;
}

void DropLeadingZeros(std::string& digits) { digits.erase(0, digits.find_first_not_of('0')); }

// a + sign * b, where b is not greater than a.
std::string Add(std::string a, std::string_view b, int sign = 1) {
  int carry = 0;
  for (size_t place = 1; place <= a.size(); ++place) {
    char& digit = a[a.size() - place];
    const int sum =
        digit - '0' + carry + (place <= b.size() ? sign * (b[b.size() - place] - '0') : 0);
    carry = sum < 0 ? -1 : sum / 10;
    digit = static_cast<char>('0' + sum - carry * 10);
  }
  if (carry > 0) a.insert(0, 1, '1');
  DropLeadingZeros(a);
  return a;
}

void MultiplyBy1024(std::string& digits) {
  int carry = 0;
  for (size_t index = digits.size(); index-- > 0;) {
    carry += (digits[index] - '0') * 1024;
    digits[index] = static_cast<char>('0' + carry % 10);
    carry /= 10;
  }
  if (carry > 0) digits.insert(0, std::to_string(carry));
}

// Leaves the digits as they are unless nothing remains.
bool DivideBy1024(std::string& digits) {
  std::string quotient;
  int remainder = 0;
  for (const char digit : digits) {
    remainder = remainder * 10 + (digit - '0');
    quotient += static_cast<char>('0' + remainder / 1024);
    remainder %= 1024;
  }
  if (remainder != 0) return false;
  DropLeadingZeros(quotient);
  digits = std::move(quotient);
  return true;
}

// Removes up to `most` of `characters` from the front of `text`, and returns them.
std::string_view Take(std::string_view& text, std::string_view characters,
                      size_t most = std::string_view::npos) {
  const auto taken = text.substr(0, std::min(text.find_first_not_of(characters), most));
  text.remove_prefix(taken.size());
  return taken;
}

struct Spelling {
  bool negative;
  std::string_view whole;
  std::string_view fraction;
  std::string_view suffix;
};

Result<Spelling> Spell(std::string_view text) {
  constexpr std::string_view kDigits = "0123456789";
  const bool empty = text.empty();
  Spelling spelling{.negative = Take(text, "+-", 1) == "-"};
  Take(text, "0");
  spelling.whole = Take(text, kDigits);
  if (!Take(text, ".", 1).empty()) spelling.fraction = Take(text, kDigits);
  spelling.suffix = text;
  Take(text, "eEinumkKMGTP");
  Take(text, "+-", 1);
  Take(text, kDigits);
  if (empty || !text.empty()) {
    return Fail("quantities must match the regular expression '{}'",
                "^([+-]?[0-9.]+)([eEinumkKMGTP]*[-+]?[0-9]*)$");
  }
  return spelling;
}

// Whether Kubernetes writes the text back as it was given: it does when the amount is small
// enough for its quick reading and the text looks canonical to it, so "6e0", "1.500k", "+1" and
// "01Ki" stay as they are, while "1.5k", "1000" and "1.5Ki" do not. `power` is the suffix's: of
// ten, or of two for a binary one.
bool KeepsItsText(const Spelling& spelling, bool binary, int64_t power) {
  const std::string_view whole = spelling.whole.empty() ? "0" : spelling.whole;
  std::string digits;
  digits.reserve(whole.size() + spelling.fraction.size());
  digits.append(whole).append(spelling.fraction);
  const std::string_view last =
      std::string_view(digits).substr(digits.size() - std::min<size_t>(digits.size(), 3));
  if (binary) {
    constexpr int kDigitsOfAKilobyte = 3;
    const int64_t spare = 14 - std::ssize(whole) - power / 10 * kDigitsOfAKilobyte;
    // A thousand is a multiple of eight.
    return spelling.fraction.empty() && spare >= 0 && ParseInt(last).value_or(0) % 8 != 0;
  }
  const int64_t scale = power - std::ssize(spelling.fraction);
  return std::ssize(digits) <= 18 && scale >= kNano && scale % 3 == 0 && last != "000" &&
         digits.front() != '0';
}

std::optional<int64_t> IndexOf(std::span<const std::string_view> suffixes,
                               std::string_view suffix) {
  const auto found = std::ranges::find(suffixes, suffix);
  if (found == suffixes.end()) return std::nullopt;
  return found - suffixes.begin();
}

std::optional<int64_t> ExponentOf(std::string_view suffix) {
  if (Take(suffix, "eE", 1).empty()) return std::nullopt;
  const auto exponent = ParseInt(suffix);
  if (!exponent) return std::nullopt;
  // Far beyond what is kept, and far from overflowing.
  return std::clamp(*exponent, Limits::min() / 4, Limits::max() / 4);
}

}  // namespace

Result<Quantity> Quantity::Parse(std::string_view text) {
  const auto spelling = TRY(Spell(text));
  Quantity quantity;
  quantity.negative_ = spelling.negative;
  quantity.digits_.append(spelling.whole).append(spelling.fraction);
  quantity.exponent_ = -std::ssize(spelling.fraction);

  int64_t power = 0;
  if (const auto thousands = IndexOf(kDecimalSuffixes, spelling.suffix)) {
    power = kNano + 3 * *thousands;
    quantity.exponent_ += power;
  } else if (const auto factors = IndexOf(kBinarySuffixes, spelling.suffix)) {
    power = 10 * *factors;
    quantity.notation_ = Notation::kBinary;
    for (int64_t i = 0; i < *factors; ++i) MultiplyBy1024(quantity.digits_);
  } else if (const auto exponent = ExponentOf(spelling.suffix)) {
    power = *exponent;
    quantity.notation_ = Notation::kExponent;
    quantity.exponent_ += power;
  } else {
    return Fail("unable to parse quantity's suffix");
  }

  quantity.Normalize();
  if (std::ssize(quantity.digits_) + quantity.exponent_ > kMaxDigits) {
    return Fail("unable to parse numeric part of quantity");
  }
  if (KeepsItsText(spelling, quantity.notation_ == Notation::kBinary, power)) {
    quantity.text_ = text;
    return quantity;
  }
  if (quantity.exponent_ < kNano) {
    quantity.digits_ = quantity.DigitsAt(kNano);
    quantity.exponent_ = kNano;
  }
  static const std::string kLargestBinary = std::to_string(Limits::max());
  if (quantity.notation_ == Notation::kBinary && Less(kLargestBinary, quantity.DigitsAt(0))) {
    quantity.digits_ = kLargestBinary;
    quantity.exponent_ = 0;
  }
  quantity.Normalize();
  return quantity;
}

Result<Quantity> Quantity::Read(JsonView entry) {
  if (!entry.Exists()) return Quantity();
  return entry.IsText() ? Parse(entry.TextView()) : Parse(WriteJson(entry.Copy()));
}

Quantity& Quantity::operator+=(const Quantity& other) {
  text_.clear();
  if (other.IsZero()) return *this;
  if (IsZero()) {
    *this = other;
    text_.clear();
    return *this;
  }

  const int64_t exponent = std::min(exponent_, other.exponent_);
  const int sign = negative_ == other.negative_ ? 1 : -1;
  std::string greater = DigitsAt(exponent);
  std::string lesser = other.DigitsAt(exponent);
  if (Less(greater, lesser)) {
    greater.swap(lesser);
    negative_ = other.negative_;
  }
  digits_ = Add(std::move(greater), lesser, sign);
  exponent_ = exponent;
  Normalize();
  return *this;
}

std::string Quantity::Text() const {
  if (!text_.empty()) return text_;
  if (IsZero()) return "0";
  const std::string_view sign = negative_ ? "-" : "";

  // A fraction, and anything below 1Ki, has no form in powers of two.
  if (notation_ == Notation::kBinary && exponent_ >= 0 && !Less(DigitsAt(0), "1024")) {
    std::string digits = DigitsAt(0);
    size_t factors = 0;
    while (factors + 1 < kBinarySuffixes.size() && DivideBy1024(digits)) ++factors;
    return fmt::format("{}{}{}", sign, digits, kBinarySuffixes[factors]);
  }

  int64_t power = exponent_ - (exponent_ - kNano) % 3;
  if (notation_ == Notation::kExponent && power != 0) {
    return fmt::format("{}{}e{}", sign, DigitsAt(power), power);
  }
  power = std::min(power, kExa);
  return fmt::format("{}{}{}", sign, DigitsAt(power),
                     kDecimalSuffixes[static_cast<size_t>(power - kNano) / 3]);
}

int64_t Quantity::ScaledValue(int power) const {
  if (IsZero()) return 0;
  return ParseInt((negative_ ? "-" : "") + DigitsAt(power))
      .value_or(negative_ ? Limits::min() : Limits::max());
}

void Quantity::Normalize() {
  DropLeadingZeros(digits_);
  const size_t kept = digits_.find_last_not_of('0') + 1;
  exponent_ = IsZero() ? 0 : exponent_ + static_cast<int64_t>(digits_.size() - kept);
  digits_.resize(kept);
}

std::string Quantity::DigitsAt(int64_t power) const {
  if (IsZero()) return "";
  if (exponent_ >= power) return digits_ + std::string(static_cast<size_t>(exponent_ - power), '0');
  // The last digit is no zero, so whatever is cut off rounds up.
  const auto cut = static_cast<size_t>(power - exponent_);
  return cut < digits_.size() ? Add(digits_.substr(0, digits_.size() - cut), "1") : "1";
}

int64_t SaturatingAdd(int64_t a, int64_t b) {
  int64_t sum = 0;
  if (!__builtin_add_overflow(a, b, &sum)) return sum;
  return a < 0 ? Limits::min() : Limits::max();
}

}  // namespace veltrane::kube
