/*
 * Converts between whole seconds since the epoch and RFC 3339 texts. Parsing first checks the
 * fixed-width shape, then reads numbers at fixed positions, then checks their ranges, and each
 * step relies on the one before. A local text is the UTC text of a shifted time with its final Z
 * replaced by the offset.
 */
#include "base/timestamp.h"

#include <algorithm>
#include <ctime>

#include <fmt/core.h>

#include "base/text.h"

namespace veltrane {
namespace {

namespace chrono = std::chrono;

// In `shape`, a '0' stands for any digit.
bool HasShape(std::string_view text, std::string_view shape) {
  return std::ranges::equal(text, shape,
                            [](char c, char s) { return s == '0' ? IsDigit(c) : c == s; });
}

int Number(std::string_view text, size_t at, size_t length) {
  // The 0 for a failure does not arise, as callers have checked with HasShape that digits stand
  // here.
  return static_cast<int>(ParseInt(text.substr(at, length)).value_or(0));
}

std::optional<chrono::minutes> ParseOffset(std::string_view zone) {
  if (zone == "Z") return chrono::minutes(0);
  if (!HasShape(zone, "+00:00") && !HasShape(zone, "-00:00")) return std::nullopt;
  const chrono::minutes offset(Number(zone, 1, 2) * 60 + Number(zone, 4, 2));
  return zone.front() == '-' ? -offset : offset;
}

}  // namespace

Timestamp Now() { return chrono::floor<chrono::seconds>(chrono::system_clock::now()); }

std::string FormatTimestamp(Timestamp time) {
  // Rounds down, so that the time of day is not negative before 1970: second -1 is 23:59:59 of the
  // day before.
  const auto midnight = chrono::floor<chrono::days>(time);
  const chrono::year_month_day date(midnight);
  const chrono::hh_mm_ss clock(time - midnight);
  return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}Z", static_cast<int>(date.year()),
                     static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                     clock.hours().count(), clock.minutes().count(), clock.seconds().count());
}

std::string FormatLocalTimestamp(Timestamp time) {
  const std::time_t seconds = time.time_since_epoch().count();
  std::tm local{};
  localtime_r(&seconds, &local);
  const chrono::minutes offset(local.tm_gmtoff / 60);
  std::string text = FormatTimestamp(time + offset);
  if (offset.count() == 0) return text;
  text.back() = offset.count() < 0 ? '-' : '+';
  const auto minutes = chrono::abs(offset).count();
  return fmt::format("{}{:02}:{:02}", text, minutes / 60, minutes % 60);
}

std::optional<Timestamp> ParseTimestamp(std::string_view text) {
  constexpr std::string_view kShape = "0000-00-00T00:00:00";
  if (!HasShape(text.substr(0, kShape.size()), kShape)) return std::nullopt;
  // The shape check has shown that the text is long enough; substr would throw on a shorter one.
  std::string_view zone = text.substr(kShape.size());
  if (zone.starts_with('.')) {
    // If digits run to the end, the search gives npos, min takes the whole rest, and the empty
    // zone is refused.
    zone.remove_prefix(std::min(zone.find_first_not_of("0123456789", 1), zone.size()));
  }
  const auto offset = ParseOffset(zone);
  const auto date = chrono::year(Number(text, 0, 4)) / Number(text, 5, 2) / Number(text, 8, 2);
  const int hour = Number(text, 11, 2);
  const int minute = Number(text, 14, 2);
  const int second = Number(text, 17, 2);
  if (!offset || !date.ok() || hour > 23 || minute > 59 || second > 59) return std::nullopt;
  // Local time is UTC plus the offset, so it is subtracted: 07:06:07+02:00 is 05:06:07Z.
  return chrono::sys_days(date) + chrono::seconds(hour * 3600 + minute * 60 + second) - *offset;
}

}  // namespace veltrane
