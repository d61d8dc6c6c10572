/*
 * Wraps the task in handlers for whatever it throws, since an exception that leaves a thread's
 * function ends the whole process.
 */
#include "base/thread.h"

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
    // Holds the system's refusal to start the thread; the task's own exceptions never get here.
    return FailSystem("cannot start a thread", error.code().value());
  }
}

}  // namespace veltrane
