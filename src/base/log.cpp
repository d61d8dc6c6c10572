#include "base/log.h"

#include <algorithm>
#include <array>
#include <atomic>

#include <spdlog/logger.h>
#include <spdlog/sinks/stdout_sinks.h>

#include "base/text.h"
#include "base/timestamp.h"

namespace veltrane::log {
namespace {

constexpr std::array<std::string_view, 7> kLevelNames = {"panic", "fatal", "error", "warning",
                                                         "info",  "debug", "trace"};

std::atomic<Level> process_level = Level::kInfo;

void WriteLine(std::string_view line) {
  // Never destroyed: detached threads may still log while the process exits.
  static spdlog::logger* const kOutput = [] {
    auto* logger = new spdlog::logger("", std::make_shared<spdlog::sinks::stderr_sink_mt>());
    logger->set_pattern("%v");
    return logger;
  }();
  kOutput->log(spdlog::level::info, line);
}

void AppendField(std::string& line, std::string_view key, std::string_view value) {
  const bool plain = std::ranges::all_of(value, [](char c) {
    return IsLetter(c) || IsDigit(c) || std::string_view("-._/@^+").contains(c);
  });
  line.append(" ").append(key).append("=");
  if (plain) {
    line += value;
  } else {
    line += Quote(value);
  }
}

}  // namespace

std::optional<Level> ParseLevel(std::string_view name) {
  if (EqualsIgnoreCase(name, "warn")) return Level::kWarning;
  const auto* found = std::ranges::find(kLevelNames, ToLower(name));
  if (found == kLevelNames.end()) return std::nullopt;
  return static_cast<Level>(found - kLevelNames.begin());
}

void SetLevel(Level level) { process_level = level; }

Entry Entry::With(Fields more) const {
  more.insert(more.begin(), fields_.begin(), fields_.end());
  return Entry(std::move(more), threshold_);
}

void Entry::Write(Level level, std::string_view message) const {
  if (level > threshold_.value_or(process_level)) return;
  std::string line = fmt::format(R"(time="{}" level={})", FormatTimestamp(Now()),
                                 kLevelNames[static_cast<size_t>(level)]);
  if (!message.empty()) AppendField(line, "msg", message);
  for (const auto& [key, value] : fields_) AppendField(line, key, value);
  WriteLine(line);
}

Entry WithSource(std::source_location call) {
  const std::string_view path = call.file_name();
  return Fixed({{"source", fmt::format("{}:{}", path.substr(path.rfind('/') + 1), call.line())}});
}

void WriteReport(std::string_view report) { WriteLine(report); }

}  // namespace veltrane::log
