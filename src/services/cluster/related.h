// The objects that stand behind another one. They are described once, and that description gives
// both their Table and their watch.
#pragma once

#include <variant>

#include "kube/table_client.h"
#include "services/identity/headers.h"
#include "services/settings/preferences.h"

namespace veltrane::cluster {

// The object whose related objects are asked for, and who asks. Everything is borrowed.
struct Subject {
  const kube::TableClient& tables;
  std::string_view ns;
  std::string_view name;

  // For a view that needs more than the cluster's API: where the helm tool finds the cluster.
  const settings::Settings& settings;
  const settings::PreferencesStore& preferences;
  const identity::Headers& caller;
  const std::string& context_name() const { return tables.client().config().context; }
};

struct Related {
  // Those that the options select.
  struct Selected {
    kube::ListOptions options;
  };
  // One object. It is a failure if that cannot be read.
  struct Named {
    std::string name;
  };
  // Several objects. Those that cannot be read are left out, and only the first is watched.
  struct Several {
    std::vector<std::string> names;
  };
  // None, so there is nothing to watch. The list is asked for all the same, for its columns: the
  // namespace or the options must leave it empty.
  struct None {
    kube::ListOptions options;
  };

  std::string_view plural;
  std::string ns;
  std::variant<Selected, Named, Several, None> which;
  kube::IncludeObject include = kube::IncludeObject::kServerDefault;
  // A failure that holds for the watch alone.
  Status watchable;
};

Result<RawJson> GetRelatedTable(const Context& context, const kube::TableClient& tables,
                                const Related& related);

// Nothing if there is nothing to follow.
Result<std::optional<kube::Watch>> WatchRelated(const Context& context,
                                                const kube::TableClient& tables,
                                                const Related& related);

}  // namespace veltrane::cluster
