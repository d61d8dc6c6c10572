// A file in the settings folder.
#pragma once

#include "base/file.h"
#include "services/settings/settings.h"

namespace veltrane::settings {

// Read whole and replaced whole, so no reader sees half a write. Every access creates the folder
// if it is missing. Thread-safe.
class LocalFile {
 public:
  LocalFile(const Settings& settings, std::string_view name) : path_(settings.PathOf(name)) {}

  Result<std::string> Read() const;
  Result<StampedFile> ReadStamped() const;
  Status Write(std::string_view content) const;
  bool IsAbsent() const;

  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace veltrane::settings
