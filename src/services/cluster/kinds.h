// The standard resources: those that are addressed without asking the cluster where they live.
// Their Kinds and scopes are those that kube/resource.h states. Plurals and Kinds are compared
// exactly.
#pragma once

#include "kube/resource.h"

namespace veltrane::cluster {

// Whether the plural is that of a standard resource.
bool CheckNormalResource(std::string_view plural);

// From plural to Kind and back; empty for anything but a standard resource.
std::string_view FindResourceKind(std::string_view plural);
std::string_view FindResources(std::string_view kind);

// The group, version and scope of a standard resource. Any other plural goes to the core group,
// where the API server will not know it; the result then borrows `plural`, and names whatever
// namespace a request gives it.
kube::Resource GetRestClient(std::string_view plural);

}  // namespace veltrane::cluster
