// The "scale" subresource, which API groups answer in several versions.
#pragma once

#include "base/json.h"

namespace veltrane::kube {

// The Scale of autoscaling/v1, from that or from one of extensions/v1beta1, apps/v1beta1 and
// apps/v1beta2. Its "replicas" are absent or fit 32 bits. Members that the versions do not differ
// in stay as they are. Fails on any other object.
Result<json::object> ConvertToScale(json::object scale);

}  // namespace veltrane::kube
