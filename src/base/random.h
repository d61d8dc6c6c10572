// Random names.
#pragma once

#include <string>

namespace veltrane {

// `size` characters drawn uniformly from the lower-case letters and the digits. They keep names
// apart and are no secrets. Thread-safe.
std::string RandomStringDefined(size_t size);

}  // namespace veltrane
