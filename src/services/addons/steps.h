// An install, a removal and a probe are each a table of steps, and one function runs them all.
#pragma once

#include <vector>

#include "kube/client.h"

namespace veltrane::addons {

// One object of an add-on.
struct Object {
  // The path of its manifest (manifests.h); empty for an object that is known by `name` alone.
  std::string_view manifest;
  kube::Resource resource;
  std::string_view ns;  // empty at the cluster level
  std::string_view name;
};

enum class Action {
  kCreate,
  // Unless it can be read, which is tried in a preview too.
  kCreateIfAbsent,
  // Later steps wait until the definition is served before they create an object of its kind.
  kDefine,
  kCreateNamespace,

  // A failure ends the run.
  kRead,

  kDelete,
  // For what the add-on itself may have made. The outcome does not count.
  kDeleteLeftover,
  // Only once a kDelete has succeeded: where the add-on never was, a namespace of that name is
  // somebody else's. One that is gone already is no failure.
  kDeleteNamespace,
};

// What a create adds to the documents of the run.
enum class Yield {
  kNothing,
  kManifest,
  kCreated,  // the object as the API server stored it; in a preview, the manifest
};

// The action on each of the objects in turn.
struct Step {
  Action action;
  std::vector<Object> objects;
  Yield yield = Yield::kNothing;
};

using Steps = std::vector<Step>;

// Runs every step, whatever the earlier ones gave, and undoes nothing. Returns the first failure,
// or else the documents in order, with their members sorted by key. A preview creates nothing.
Result<json::array> RunSteps(const Context& context, const kube::Client& client, const Steps& steps,
                             bool preview = false);

}  // namespace veltrane::addons
