// Levelled, structured log lines on standard error:
//
//   time="2021-03-04T05:06:07Z" level=info msg="node cordoned" context=prod name=worker-1
//
// Messages and values are escaped, so no text can forge a line. Everything here is thread-safe.
#pragma once

#include <concepts>
#include <optional>
#include <source_location>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace veltrane::log {

enum class Level { kPanic, kFatal, kError, kWarning, kInfo, kDebug, kTrace };

// The level of that name, in any case.
std::optional<Level> ParseLevel(std::string_view name);

// Sets the level of the process-wide logger, which starts at info.
void SetLevel(Level level);

// What stands in a log in place of a secret.
inline constexpr std::string_view kMask = "REDACTED";

struct Field {
  // `name` must outlive the field; it is a literal as a rule.
  Field(std::string_view name, std::string_view text) : key(name), value(text) {}
  Field(std::string_view name, const veltrane::Error& error) : key(name), value(error.message) {}
  Field(std::string_view name, std::integral auto number)
      : key(name), value(fmt::format("{}", number)) {}

  std::string_view key;
  std::string value;
};

using Fields = std::vector<Field>;

// Fields that wait for their message. An entry can be written any number of times.
class Entry {
 public:
  // Without a `threshold` the entry follows the level of the process-wide logger.
  explicit Entry(Fields fields = {}, std::optional<Level> threshold = std::nullopt)
      : fields_(std::move(fields)), threshold_(threshold) {}

  // A copy with further fields at the end.
  Entry With(Fields more) const;

  void Write(Level level, std::string_view message) const;
  void Debug(std::string_view message) const { Write(Level::kDebug, message); }
  void Info(std::string_view message) const { Write(Level::kInfo, message); }
  void Warn(std::string_view message) const { Write(Level::kWarning, message); }
  void Error(std::string_view message) const { Write(Level::kError, message); }

 private:
  Fields fields_;
  std::optional<Level> threshold_;
};

// The process-wide logger.
inline Entry With(Fields fields) { return Entry(std::move(fields)); }
inline void Debug(std::string_view message) { Entry().Debug(message); }
inline void Info(std::string_view message) { Entry().Info(message); }
inline void Error(std::string_view message) { Entry().Error(message); }

// An entry of the logger that stays at info level whatever the configuration says.
inline Entry Fixed(Fields fields = {}) { return Entry(std::move(fields), Level::kInfo); }

// Like Fixed, with the file and line of the call in the field "source".
Entry WithSource(std::source_location call = std::source_location::current());

// Writes a report of several lines as it is. The caller escapes what came from outside.
void WriteReport(std::string_view report);

}  // namespace veltrane::log
