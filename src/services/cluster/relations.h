// What stands behind the objects of Kubernetes' own kinds. All but PodsOnNode read the subject
// first, and fail if they cannot.
#pragma once

#include "services/cluster/related.h"

namespace veltrane::cluster {

// The pods of a workload or a service (pods.h), each row with its whole pod.
Result<Related> PodsOfOwner(const Context& context, const Subject& subject, kube::Resource owners);

Result<Related> PodsOnNode(const Context& context, const Subject& subject);

// The services that the rules' paths lead to, each once. The default backend does not count.
Result<Related> ServicesOfIngress(const Context& context, const Subject& subject);

Result<Related> VolumeOfClaim(const Context& context, const Subject& subject);
Result<Related> ClaimOfVolume(const Context& context, const Subject& subject);

Result<Related> RoleOfBinding(const Context& context, const Subject& subject);
Result<Related> RoleOfClusterBinding(const Context& context, const Subject& subject);

Result<Related> SecretsOfAccount(const Context& context, const Subject& subject);

}  // namespace veltrane::cluster
