// Which Helm release or Argo CD application delivered an object, going by its labels alone.
#pragma once

#include "base/record.h"
#include "kube/client.h"
#include "services/settings/settings.h"

namespace veltrane::cluster {

// The default leads nowhere.
struct Backlink {
  std::string kind = "none";  // or "Release", or "Application"
  std::string ns;
  std::string name;

  static constexpr auto kRecord =
      Record("Backlink",
      Field(&Backlink::kind, "Kind", "kind"),
      Field(&Backlink::ns, "Namespace", "namespace"),
      Field(&Backlink::name, "Name", "name"));
};

// Fails if the object cannot be read. Only those of standard resources can.
Result<Backlink> GetBacklink(const Context& context, const kube::Client& client,
                             const settings::BacklinkSettings& settings, std::string_view plural,
                             std::string_view ns, std::string_view name);

}  // namespace veltrane::cluster
