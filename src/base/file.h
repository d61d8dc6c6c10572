// Whole files, read and replaced.
#pragma once

#include <string>
#include <string_view>

#include "base/result.h"

namespace veltrane {

Result<std::string> ReadFile(const std::string& path);

// Whether there is certainly nothing at `path`, as opposed to something that cannot be read.
bool IsAbsent(const std::string& path);

// Whether `path` leads to something other than a folder.
bool IsFile(const std::string& path);

// Creates the folder and its missing parents. A failure shows when the folder is used.
void CreateFolders(const std::string& path);

// Replaces the file's content in one step and durably: whatever happens to the process, a reader
// finds the old content or the new. An existing file keeps its mode, and a symbolic link its
// target; a new file gets 0644 less the umask.
Status ReplaceFile(const std::string& path, std::string_view content);

}  // namespace veltrane
