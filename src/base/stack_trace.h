// Where an exception came from. By the time it is caught, the stack no longer tells.
#pragma once

#include <string>

namespace veltrane {

// The calls that led to this thread's most recent throw, one per line.
std::string StackOfLastThrow();

}  // namespace veltrane
