#include "base/environment.h"

#include <unistd.h>

#include <mutex>

namespace veltrane::env {
namespace {

struct Table {
  Table() {
    for (char** entry = environ; *entry != nullptr; ++entry) {
      const std::string_view text = *entry;
      const size_t equals = text.find('=');
      if (equals == std::string_view::npos) continue;
      variables.emplace(text.substr(0, equals), text.substr(equals + 1));
    }
  }

  std::mutex mutex;
  Variables variables;
};

Table& TheTable() {
  // Never destroyed: detached threads may still read it while the process exits.
  static auto* const kTable = new Table;
  return *kTable;
}

}  // namespace

std::string Get(std::string_view name) {
  Table& table = TheTable();
  const std::lock_guard lock(table.mutex);
  const auto found = table.variables.find(name);
  return found == table.variables.end() ? "" : found->second;
}

void Set(const Variables& variables) {
  Table& table = TheTable();
  const std::lock_guard lock(table.mutex);
  for (const auto& [name, value] : variables) table.variables[name] = value;
}

Variables Snapshot() {
  Table& table = TheTable();
  const std::lock_guard lock(table.mutex);
  return table.variables;
}

}  // namespace veltrane::env
