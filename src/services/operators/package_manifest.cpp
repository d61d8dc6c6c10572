/*
 * Reads a package's manifest from the cluster and answers what installing and uninstalling ask of
 * it: whether the operator can watch every namespace, and what the current version in a given
 * channel brings along.
 */
#include "services/operators/package_manifest.h"

#include <algorithm>

#include "base/record_json.h"
#include "services/addons/lifecycle_manager.h"

namespace veltrane::operators {

bool PackageManifest::SupportsAllNamespaces() const {
  for (const Channel& channel : channels) {
    for (const InstallMode& mode : channel.current.install_modes) {
      if (mode.type == "AllNamespaces") return mode.supported;
    }
  }
  // With no channel or no such entry the answer is no, which leads callers to the full install.
  return false;
}

const CurrentCsvDesc* PackageManifest::GetActiveChannel(std::string_view name) const {
  const auto found = std::ranges::find(channels, name, &Channel::name);
  // The pointer leads into `channels`, so it is valid only while the manifest lives and its
  // channels are unchanged.
  return found == channels.end() ? nullptr : &found->current;
}

Result<PackageManifest> GetPackageManifest(const Context& context, const kube::Client& client,
                                           std::string_view package) {
  // The packages of the global catalog source show in every namespace, and this one always exists.
  auto object = TRY(client.Fetch(
      context, kube::Request::Get(addons::olm::kPackageManifests, "default", package)));
  PackageManifest manifest;
  TRY(DecodeInto(object["status"], manifest));
  return manifest;
}

}  // namespace veltrane::operators
