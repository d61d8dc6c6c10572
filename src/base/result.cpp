#include "base/result.h"

#include <system_error>

#include "base/text.h"

namespace veltrane {

std::unexpected<Error> FailSystem(std::string_view what, int code) {
  return Fail("{}: {}", what, ToLower(std::system_category().message(code)));
}

}  // namespace veltrane
