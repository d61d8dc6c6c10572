// File paths as texts. Nothing here touches the file system.
#pragma once

#include <string>
#include <string_view>

namespace veltrane {

// Joins the two with a "/" and removes ".", ".." and surplus slashes. An empty part is skipped.
std::string JoinPath(std::string_view folder, std::string_view rest);

// Replaces "~", alone or before a "/", by the home folder. Any other path is returned as it is.
std::string ExpandPath(std::string_view path);

// Everything before the last element: "." for a bare name.
std::string FolderOf(std::string_view path);

}  // namespace veltrane
