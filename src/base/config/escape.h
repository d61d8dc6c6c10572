// Backslash escapes, as properties files and HCL strings write them.
#pragma once

#include <string>
#include <string_view>

#include "base/result.h"

namespace veltrane {

// Resolves \n, \r, \t, \f and \uXXXX. Before any other character the backslash is dropped.
Result<std::string> ResolveEscapes(std::string_view text);

// The position of the first of `characters` that no backslash escapes, or the size of `text`.
size_t FindUnescaped(std::string_view text, std::string_view characters);

}  // namespace veltrane
