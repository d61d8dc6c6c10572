/*
 * Turns the options into query parameters of one GET, and marks the request long-lived when the
 * log is followed.
 */
#include "kube/pod_log.h"

namespace veltrane::kube {

Request PodLog(std::string_view ns, std::string_view pod, const PodLogOptions& options) {
  // A tail of zero lines is sent as "0"; only an absent count gives an empty value.
  Request request =
      Request::Get(kPods, ns, pod)
          .Subresource("log")
          .Accept("text/plain, */*")
          .Parameter("container", options.container)
          .Parameter("follow", options.follow ? "true" : "")
          .Parameter("previous", options.previous ? "true" : "")
          .Parameter("tailLines",
                     options.tail_lines ? std::to_string(*options.tail_lines) : std::string());
  return options.follow ? std::move(request).LongLived() : request;
}

}  // namespace veltrane::kube
