// Who is calling.
#pragma once

#include <string>
#include <vector>

#include "base/text.h"

namespace veltrane::identity {

// The caller's identity, as the access proxy's headers carry it.
struct Headers {
  // Nothing is trimmed or dropped: no groups at all are one group without a name.
  std::vector<std::string> Groups() const { return Split(as_group, ','); }

  // The user to act as. Empty means the server's own credentials.
  std::string as;
  // That user's groups, joined with ",".
  std::string as_group;
};

}  // namespace veltrane::identity
