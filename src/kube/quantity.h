// Resource quantities, such as "250m", "1.5Gi" and "12e6".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/json.h"

namespace veltrane::kube {

// An exact amount, and the notation that it is written in. The default is zero.
class Quantity {
 public:
  // Reads and fails as Kubernetes does, with its texts. As there, a text without digits is zero
  // ("-", "Gi"), what is finer than "1n" is rounded up to that, and an amount in powers of two
  // ends at 2^63 - 1. Unlike there, an amount of more than a thousand digits is refused, and an
  // exponent is taken whole, where Kubernetes keeps its lowest 32 bits.
  static Result<Quantity> Parse(std::string_view text);

  // An entry of a resource list, such as `limits["cpu"]`: a text or a number. Zero when absent.
  static Result<Quantity> Read(JsonView entry);

  // Exact. The sum keeps the notation of its first part that is not zero.
  Quantity& operator+=(const Quantity& other);

  bool IsZero() const { return digits_.empty(); }

  // The text as the API server writes it: the parsed text itself where Kubernetes takes it for
  // canonical as it stands ("6e0", "1.500k", "+1", "01Ki"), and otherwise the canonical text:
  // "500m" for "0.5", "1Gi" for "1024Mi", "1500" for "1.5e3". A sum has the canonical text. An
  // amount above 999E without an exponent keeps the suffix "E", which Kubernetes drops, writing
  // "1" for "1000E".
  std::string Text() const;

  // The amount in units of 10^power, rounded away from zero. What does not fit is the nearest
  // number that does.
  int64_t ScaledValue(int power) const;
  int64_t MilliValue() const { return ScaledValue(-3); }
  int64_t MegaValue() const { return ScaledValue(6); }

 private:
  enum class Notation { kDecimal, kBinary, kExponent };

  // Restores what the members promise.
  void Normalize();

  // The digits of the amount in units of 10^power, rounded away from zero.
  std::string DigitsAt(int64_t power) const;

  // The amount is digits_ * 10^exponent_. The digits neither begin nor end with a zero.
  std::string digits_;
  int64_t exponent_ = 0;
  bool negative_ = false;
  Notation notation_ = Notation::kDecimal;
  // The text parsed, where Text() gives it back as it was; else empty.
  std::string text_;
};

// a + b, or the nearest number that fits: for adding up scaled values.
int64_t SaturatingAdd(int64_t a, int64_t b);

}  // namespace veltrane::kube
