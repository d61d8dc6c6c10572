#include "base/thread.h"

#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#include <system_error>

#include "base/log.h"

namespace veltrane {

Result<std::jthread> StartThread(std::move_only_function<void()> task) {
  try {
    return std::jthread([task = std::move(task)]() mutable {
      try {
        task();
      } catch (const std::exception& exception) {
        log::With({{"error", exception.what()}}).Error("task ended by an exception");
      } catch (...) {
        log::Error("task ended by an exception");
      }
    });
  } catch (const std::system_error& error) {
    return FailSystem("cannot start a thread", error.code().value());
  }
}

void ReleaseUnusedStack() {
  pthread_attr_t attributes;
  if (pthread_getattr_np(pthread_self(), &attributes) != 0) return;
  void* lowest = nullptr;
  size_t size = 0;
  pthread_attr_getstack(&attributes, &lowest, &size);
  pthread_attr_destroy(&attributes);

  // One page of margin holds the rest of this frame and the call below.
  const ptrdiff_t page = getpagesize();
  const ptrdiff_t unused =
      static_cast<char*>(__builtin_frame_address(0)) - static_cast<char*>(lowest) - page;
  if (unused > 0) madvise(lowest, unused / page * page, MADV_DONTNEED);
}

}  // namespace veltrane
