// The log of a container.
#pragma once

#include <optional>

#include "kube/request.h"

namespace veltrane::kube {

struct PodLogOptions {
  std::string container;
  // Goes on as the container writes, until its log ends.
  bool follow = false;
  // The log of the container's last run, which has terminated.
  bool previous = false;
  // The lines of history to begin with; all of them when absent. Sent as given, so a negative
  // count reaches the API server, which refuses it.
  std::optional<int64_t> tail_lines;
};

// GET of a pod's "log" subresource, whose answer is the log as text.
Request PodLog(std::string_view ns, std::string_view pod, const PodLogOptions& options);

}  // namespace veltrane::kube
