#include "base/stack_trace.h"

#include <dlfcn.h>
#include <execinfo.h>

#include <array>
#include <cstdlib>
#include <span>

#include <boost/core/demangle.hpp>
#include <fmt/format.h>

namespace veltrane {
namespace {

thread_local std::array<void*, 32> frames;
thread_local int depth = 0;

}  // namespace

// Every throw in the process passes through the runtime's __cxa_throw, which this stands in for.
[[noreturn]] void NoteThrow(void* exception, void* type, void (*destroy)(void*)) asm("__cxa_throw");

void NoteThrow(void* exception, void* type, void (*destroy)(void*)) {
  static const auto kThrow =
      reinterpret_cast<decltype(&NoteThrow)>(dlsym(RTLD_NEXT, "__cxa_throw"));
  depth = backtrace(frames.data(), frames.size());
  kThrow(exception, type, destroy);
  std::abort();
}

std::string StackOfLastThrow() {
  std::string stack;
  for (void* frame : std::span(frames).first(depth)) {
    Dl_info place{};
    const bool named = dladdr(frame, &place) != 0 && place.dli_sname != nullptr;
    stack += fmt::format("  {} {}\n", frame, named ? boost::core::demangle(place.dli_sname) : "?");
  }
  return stack;
}

}  // namespace veltrane
