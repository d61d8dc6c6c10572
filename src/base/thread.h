// The one way in which this program starts a thread.
#pragma once

#include <functional>
#include <thread>

#include "base/result.h"

namespace veltrane {

// Runs `task` on a new thread, which is joined when the result is destroyed unless it has been
// detached. Fails when the system has no thread left. An exception that escapes `task` is logged
// and ends that thread alone.
Result<std::jthread> StartThread(std::move_only_function<void()> task);

}  // namespace veltrane
