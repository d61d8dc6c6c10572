#include "services/settings/local_file.h"

#include "base/file.h"
#include "base/path.h"

namespace veltrane::settings {

Result<std::string> LocalFile::Read() const {
  auto content = ReadFile(path_);
  if (!content) CreateFolders(FolderOf(path_));
  return content;
}

Status LocalFile::Write(std::string_view content) const {
  CreateFolders(FolderOf(path_));
  return ReplaceFile(path_, content);
}

bool LocalFile::IsAbsent() const { return veltrane::IsAbsent(path_); }

}  // namespace veltrane::settings
