#include "base/thread_cache.h"

#include <cstddef>

// jemalloc's control call. Declared weak, since builds with sanitizers keep their own allocator.
extern "C" int mallctl(const char* name, void* old_value, size_t* old_size, void* new_value,
                       size_t new_size) __attribute__((weak));

namespace veltrane {

void ReleaseThreadCache() {
  if (mallctl != nullptr) mallctl("thread.tcache.flush", nullptr, nullptr, nullptr, 0);
}

}  // namespace veltrane
