// The process environment, as a locked table of our own.
//
// setenv() races with every getenv() inside libc and libcurl, so the real environment is never
// written. The table starts as a copy of it; child processes are started with the table, and
// programs are looked up in its PATH. Everything here is thread-safe.
#pragma once

#include <map>
#include <string>
#include <string_view>

namespace veltrane::env {

using Variables = std::map<std::string, std::string, std::less<>>;

// The empty text when the variable is unset.
std::string Get(std::string_view name);

// Sets all of `variables` in one step.
void Set(const Variables& variables);

Variables Snapshot();

}  // namespace veltrane::env
