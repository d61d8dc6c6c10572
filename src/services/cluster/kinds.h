// The standard resources: those that are addressed without asking the cluster where they live.
// Their Kinds and scopes are those that kube/resource.h states. Plurals and Kinds are compared
// exactly.
#pragma once

#include "kube/resource.h"

namespace veltrane::cluster {

// Whether the plural is that of a standard resource.
bool CheckNormalResource(std::string_view plural);

// Whether the plural is that of a standard resource that lives outside namespaces.
bool CheckClusterResource(std::string_view plural);

// `ns`, or none if CheckClusterResource holds for the plural.
std::string_view NamespaceFor(std::string_view plural, std::string_view ns);

// From plural to Kind and back; empty for anything but a standard resource.
std::string_view FindResourceKind(std::string_view plural);
std::string_view FindResources(std::string_view kind);

// The group and version of a standard resource. Any other plural goes to the core group, where the
// API server will not know it; the result then borrows `plural`.
kube::Resource GetRestClient(std::string_view plural);

}  // namespace veltrane::cluster
