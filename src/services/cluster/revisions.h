// The revisions of a deployment: the replica sets that it selects, except those that another
// object controls.
#pragma once

#include "kube/client.h"
#include "kube/table.h"

namespace veltrane::cluster {

// A row for each revision, in the API server's order. A row's object is named by the revision.
Result<kube::Table> GetDeploymentRevisions(const Context& context, const kube::Client& client,
                                           std::string_view ns, std::string_view name);

// Gives the deployment the pod template of the revision of exactly that text, and returns it as
// stored. One that changes between the read and the write fails with the API server's conflict.
Result<RawJson> UndoDeployment(const Context& context, const kube::Client& client,
                               std::string_view ns, std::string_view name,
                               std::string_view revision);

}  // namespace veltrane::cluster
