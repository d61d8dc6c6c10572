/*
 * Reads and replaces one file of the settings folder as a whole.
 */
#include "services/settings/local_file.h"

#include "base/file.h"
#include "base/path.h"

namespace veltrane::settings {

Result<std::string> LocalFile::Read() const { return TRY(ReadStamped()).content; }

Result<StampedFile> LocalFile::ReadStamped() const {
  auto read = ReadStampedFile(path_);
  // The folder is made only after a failed read, which is still returned as a failure. The file
  // itself is not created.
  if (!read) CreateFolders(FolderOf(path_));
  return read;
}

Status LocalFile::Write(std::string_view content) const {
  CreateFolders(FolderOf(path_));
  return ReplaceFile(path_, content);
}

bool LocalFile::IsAbsent() const { return veltrane::IsAbsent(path_); }

}  // namespace veltrane::settings
