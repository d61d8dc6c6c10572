// Files that the build compresses and compiles into the program (cmake/Embed.cmake).
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "base/result.h"

namespace veltrane {

struct EmbeddedFile {
  std::string_view name;
  std::string_view gzip;

  // The original content.
  Result<std::string> Read() const;
};

// The file of exactly that name, or null.
const EmbeddedFile* FindEmbedded(std::span<const EmbeddedFile> files, std::string_view name);

}  // namespace veltrane
