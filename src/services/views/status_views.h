// For each kind that has one, the view of what stands behind its objects. The views join the
// cluster's own relations, an Argo CD application's resources among them, with those of other
// features: the runs of Tekton's kinds and the releases of a Helm chart.
#pragma once

#include "services/cluster/related.h"

namespace veltrane::views {

using cluster::Related;
using cluster::Subject;

struct StatusView {
  Result<RawJson> Table(const Context& context, const Subject& subject) const;

  // Nothing if the view has no watch, or the subject has nothing to follow.
  Result<std::optional<kube::Watch>> Watch(const Context& context, const Subject& subject) const;

  // The kind of the subject, found by its plural. Its scope says whether a Table is of the
  // subject's namespace, or of every namespace.
  kube::Resource resource;
  // What logs and error answers call the kind.
  std::string_view word;

  // One of the two: objects of the cluster, or a Table made here, which has no watch.
  Result<Related> (*related)(const Context&, const Subject&) = nullptr;
  Result<RawJson> (*own_table)(const Context&, const Subject&) = nullptr;
};

// Null for a plural without a view.
const StatusView* FindStatusView(std::string_view plural);

}  // namespace veltrane::views
