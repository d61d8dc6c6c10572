// Failures are values: a function that can fail returns a Result, and TRY passes a failure on.
#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <utility>

#include <fmt/core.h>

namespace veltrane {

// Why something failed.
struct Error {
  // A text for people. It ends up in answers and logs, so it never holds a secret.
  std::string message;
  // When a peer refused: the status it answered with and its word for the cause, such as 409 and
  // "AlreadyExists". Zero and empty for every other failure.
  int peer_status = 0;
  std::string peer_reason;
};

template <typename T>
using Result = std::expected<T, Error>;

// The result of an operation that yields nothing. `return {};` is success.
using Status = Result<void>;

// A failure with a formatted message, convertible to any Result.
template <typename... Args>
std::unexpected<Error> Fail(fmt::format_string<Args...> format, Args&&... args) {
  return std::unexpected(Error{fmt::format(format, std::forward<Args>(args)...)});
}

// The failure of a system call: "<what>: <the system's text for `code`>".
std::unexpected<Error> FailSystem(std::string_view what, int code);

// `result`, with "<prefix>: " in front of the message if it is a failure.
template <typename T>
Result<T> Explain(std::string_view prefix, Result<T> result) {
  if (!result) result.error().message = fmt::format("{}: {}", prefix, result.error().message);
  return result;
}

// What TRY returns for a failure. A storey can overload this to give TRY further arguments.
template <typename E>
std::unexpected<E> Propagate(E error) {
  return std::unexpected(std::move(error));
}

}  // namespace veltrane

// Yields the value of a Result, or returns its failure from the enclosing function:
//
//   const auto text = TRY(ReadFile(path));
#define TRY(expression, ...)                                                                    \
  ({                                                                                            \
    _Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Wshadow\"") auto tried =  \
        (expression);                                                                           \
    _Pragma("GCC diagnostic pop") if (!tried) return Propagate(std::move(tried).error()         \
                                                                   __VA_OPT__(, ) __VA_ARGS__); \
    *std::move(tried);                                                                          \
  })
