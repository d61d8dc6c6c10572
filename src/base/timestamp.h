// Points in time as RFC 3339 texts.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace veltrane {

using Timestamp = std::chrono::sys_seconds;

Timestamp Now();

// In UTC, such as "2021-03-04T05:06:07Z".
std::string FormatTimestamp(Timestamp time);

// In the process's time zone, such as "2021-03-04T07:06:07+02:00"; with "Z" where that is UTC.
std::string FormatLocalTimestamp(Timestamp time);

// Accepts any offset and drops fractions of a second. Nothing if `text` is not RFC 3339.
std::optional<Timestamp> ParseTimestamp(std::string_view text);

}  // namespace veltrane
