#include "services/addons/manifests.h"

#include "base/embedded.h"
#include "base/text.h"

namespace veltrane::addons {

// Defined by the build (src/CMakeLists.txt).
std::span<const EmbeddedFile> ManifestFiles();

Result<std::string> Asset(std::string_view name) {
  const EmbeddedFile* file = FindEmbedded(ManifestFiles(), ReplaceAll(name, "\\", "/"));
  if (file == nullptr) return Fail("Asset {} not found", name);
  // Worded as clients know it.
  return Explain(fmt::format("Asset {} can't read by error: Read {}", name, Quote(file->name)),
                 file->Read());
}

}  // namespace veltrane::addons
