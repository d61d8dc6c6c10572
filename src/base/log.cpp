#include "base/log.h"

#include <limits.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <mutex>
#include <shared_mutex>

#include "base/text.h"
#include "base/timestamp.h"

namespace veltrane::log {
namespace {

constexpr std::array<std::string_view, 7> kLevelNames = {"panic", "fatal", "error", "warning",
                                                         "info",  "debug", "trace"};

std::atomic<Level> process_level = Level::kInfo;

// One `write` as a rule. The kernel writes a line of up to PIPE_BUF bytes whole wherever it goes,
// so such lines share the lock; a longer one, which a pipe could cut, holds it alone.
void WriteLine(std::string&& line) {
  // Never destroyed: detached threads may still log while the process exits.
  static std::shared_mutex* const kOutput = new std::shared_mutex;
  line += '\n';
  const auto write_all = [&] {
    for (std::string_view rest = line; !rest.empty();) {
      const ssize_t written = write(STDERR_FILENO, rest.data(), rest.size());
      if (written < 0 && errno == EINTR) continue;
      if (written <= 0) return;
      rest.remove_prefix(written);
    }
  };
  if (line.size() <= PIPE_BUF) {
    const std::shared_lock lock(*kOutput);
    write_all();
  } else {
    const std::lock_guard lock(*kOutput);
    write_all();
  }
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
  std::string line;
  line.reserve(256);
  line.append(R"(time=")").append(FormatTimestamp(Now())).append("\" level=");
  line.append(kLevelNames[static_cast<size_t>(level)]);
  if (!message.empty()) AppendField(line, "msg", message);
  for (const auto& [key, value] : fields_) AppendField(line, key, value);
  WriteLine(std::move(line));
}

Entry WithSource(std::source_location call) {
  const std::string_view path = call.file_name();
  return Fixed({{"source", fmt::format("{}:{}", path.substr(path.rfind('/') + 1), call.line())}});
}

void WriteReport(std::string_view report) { WriteLine(std::string(report)); }

}  // namespace veltrane::log
