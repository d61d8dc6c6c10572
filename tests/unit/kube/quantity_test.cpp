/*
 * Checks how resource quantities are parsed, written, scaled and added. Parsing yields an exact
 * amount with a style of suffix, and the canonical text, the scaled integers and the sums all
 * derive from that. One table holds values chosen here, another compares with what kubectl does,
 * apart from a short list of intended differences.
 */
#include "kube/quantity.h"

#include <limits>
#include <map>

#include "base/text.h"
#include "results.h"

namespace veltrane::kube {
namespace {

constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();

TEST(Quantity, IsWrittenCanonicallyAndScaledAwayFromZero) {
  struct Case {
    std::string_view text;
    std::string_view canonical;
    int64_t milli;
    int64_t mega;
  };
  // Scaling rounds away from zero: 1234567n is 1.234567 thousandths and gives 2, and 1500k is 1.5
  // million and gives 2. Amounts finer than a billionth are rounded up in the same way, so 0.1n
  // becomes 1n. The text uses the largest suffix that leaves a whole number, so 1.5Gi becomes
  // 1536Mi, and exponents are multiples of three. What does not fit into 64 bits stops at the
  // limit: 1Ei in thousandths is kMax.
  for (const auto& [text, canonical, milli, mega] : std::initializer_list<Case>{
           // As Kubernetes itself writes and scales them.
           {"0", "0", 0, 0},
           {"1", "1", 1000, 1},
           {"-1", "-1", -1000, -1},
           {".5", "500m", 500, 1},
           {"0.5", "500m", 500, 1},
           {"1.5", "1500m", 1500, 1},
           {"1000", "1k", 1'000'000, 1},
           {"1000m", "1", 1000, 1},
           {"1500m", "1500m", 1500, 1},
           {"1234567n", "1234567n", 2, 1},
           {"0.1n", "1n", 1, 1},
           {"100u", "100u", 1, 1},
           {"1k", "1k", 1'000'000, 1},
           {"1000k", "1M", 1'000'000'000, 1},
           {"1500k", "1500k", 1'500'000'000, 2},
           {"1M", "1M", 1'000'000'000, 1},
           {"0.5G", "500M", 500'000'000'000, 500},
           {"1e3", "1e3", 1'000'000, 1},
           {"1e-3", "1e-3", 1, 1},
           {"12e6", "12e6", 12'000'000'000, 12},
           {"1.5e3", "1500", 1'500'000, 1},
           {"1Ki", "1Ki", 1'024'000, 1},
           {"1024Mi", "1Gi", 1'073'741'824'000, 1074},
           {"1536Mi", "1536Mi", 1'610'612'736'000, 1611},
           {"1.5Gi", "1536Mi", 1'610'612'736'000, 1611},
           {"0.5Ki", "512", 512'000, 1},
           {"0.1Ki", "102400m", 102'400, 1},
           {"1000Ki", "1000Ki", 1'024'000'000, 2},
           {"0Gi", "0", 0, 0},
           // Beyond those.
           {"-0.0", "0", 0, 0},
           {"+002.", "+002.", 2000, 1},
           {"-.25", "-250m", -250, -1},
           {"3000", "3k", 3'000'000, 1},
           {"2500k", "2500k", 2'500'000'000, 3},
           {"999999999n", "999999999n", 1000, 1},
           {"0.0001n", "1n", 1, 1},
           {"2.5e3", "2500", 2'500'000, 1},
           {"40E6", "40E6", 40'000'000'000, 40},
           {"1e-4", "100e-6", 1, 1},
           {"1e-9000000000000000000", "1e-9", 1, 1},
           {"0.25Ki", "256", 256'000, 1},
           {"1.1Ki", "1126400m", 1'126'400, 1},
           {"1Ei", "1Ei", kMax, 1'152'921'504'607},
           {"9Ei", "9223372036854775807", kMax, 9'223'372'036'855},
           {"5000E", "5000E", kMax, 5'000'000'000'000'000},
           {"-1e400", "-10e399", kMin, kMin},
       }) {
    const auto quantity = Must(Quantity::Parse(text));
    EXPECT_EQ(quantity.Text(), canonical) << text;
    EXPECT_EQ(quantity.MilliValue(), milli) << text;
    EXPECT_EQ(quantity.MegaValue(), mega) << text;
  }
}

TEST(Quantity, IsReadAndWrittenAsKubectlDoes) {
  constexpr std::string_view kTooLarge = "unable to parse numeric part of quantity";
  // Where this parser keeps to the amount that was written. Kubernetes writes an amount above 999E
  // without its suffix, and reads an exponent modulo 2^32.
  const std::map<std::string_view, std::string_view> departures = {
      {"1000000000000000000000", "1000E"},
      {"1000E", "1000E"},
      {"5000E", "5000E"},
      {"1e1000", kTooLarge},
      {"1e9223372036854775807", kTooLarge},
      {"1e-9223372036854775808", "1e-9"},
  };
  struct Case {
    std::string_view text;
    std::string_view written;
    std::string_view error;
  };
  for (const auto& [text, written, error] : std::initializer_list<Case>{
#include "kube/kubectl_quantities.inc"
       }) {
    // Each row has either the text that kubectl writes or its error; an empty error means that the
    // quantity is accepted.
    std::string_view expected = error.empty() ? written : error;
    if (const auto departure = departures.find(text); departure != departures.end()) {
      // An entry that agrees with kubectl is no departure and fails here, so the list cannot go
      // stale.
      EXPECT_NE(departure->second, expected) << Quote(text);
      expected = departure->second;
    }
    const auto quantity = Quantity::Parse(text);
    EXPECT_EQ(quantity ? quantity->Text() : ErrorOf(quantity), expected) << Quote(text);
  }
}

TEST(Quantity, RefusesWhatIsNone) {
  for (const char* text : {"", "abc", "lots", "1.2.3", "1 Gi", "2 Gi", "1Mb", "2Gb"}) {
    EXPECT_EQ(ErrorOf(Quantity::Parse(text)),
              "quantities must match the regular expression "
              "'^([+-]?[0-9.]+)([eEinumkKMGTP]*[-+]?[0-9]*)$'")
        << text;
  }
  // These fail on the suffix instead: thousand is a small k, "2e" lacks its digits, and the long
  // exponent does not fit into 64 bits.
  for (const char* text : {"1K", "1ki", "1m1", "2e", "2e99999999999999999999", "--1"}) {
    EXPECT_EQ(ErrorOf(Quantity::Parse(text)), "unable to parse quantity's suffix") << text;
  }
  // The exponent itself can be read here, but the amount is too large.
  EXPECT_EQ(ErrorOf(Quantity::Parse("1e999999999")), "unable to parse numeric part of quantity");
}

TEST(Quantity, AddsExactly) {
  const auto sum = [](std::initializer_list<std::string_view> parts) {
    Quantity total;
    for (const std::string_view part : parts) total += Must(Quantity::Parse(part));
    return total.Text();
  };
  EXPECT_EQ(sum({"0.1", "0.2", "700m"}), "1");
  // A zero does not settle the style of the sum, so the Mi that follows does.
  EXPECT_EQ(sum({"0", "512Mi", "0.5Gi"}), "1Gi");
  // The sum is above the 64-bit range and still exact, while 9Ei is cut down to that range when
  // parsed.
  EXPECT_EQ(sum({"7Ei", "7Ei", "7Ei"}), "21Ei");
  EXPECT_EQ(sum({"1n", "-1k"}), "-999999999999n");
  // The small part survives between two huge ones that cancel out, and the sum keeps the exponent
  // style of its first part.
  EXPECT_EQ(sum({"1e400", "1n", "-1e400"}), "1e-9");
  EXPECT_EQ(sum({"-2", "2"}), "0");
  // Plain addition would overflow here, which is undefined for signed integers.
  EXPECT_EQ(SaturatingAdd(kMax, 1), kMax);
  EXPECT_EQ(SaturatingAdd(-2, kMin), kMin);
}

TEST(Quantity, IsReadFromAResourceList) {
  const auto limits = Must(ParseJson(R"({"text":"2k","number":0.5,"list":[]})"));
  const auto read = [&](std::string_view key) { return Quantity::Read(JsonView(limits)[key]); };
  EXPECT_EQ(Must(read("text")).Text(), "2k");
  EXPECT_EQ(Must(read("number")).Text(), "500m");
  // An absent key is a zero and not an error, while a value of the wrong type, like the list
  // below, is refused.
  EXPECT_TRUE(Must(read("absent")).IsZero());
  EXPECT_FALSE(read("list"));
}

}  // namespace
}  // namespace veltrane::kube
