// What a cluster's catalog sources say of an operator's package, as far as installing needs it.
#pragma once

#include <vector>

#include "base/record.h"
#include "kube/client.h"

namespace veltrane::operators {

// A custom resource definition that an operator brings along, in one of its versions.
struct Owned {
  std::string kind;
  std::string name;
  std::string version;

  static constexpr auto kRecord = Record("Owned",
      Field(&Owned::kind, "Kind", "kind"),
      Field(&Owned::name, "Name", "name"),
      Field(&Owned::version, "Version", "version"));
};

struct Definitions {
  std::vector<Owned> owned;

  static constexpr auto kRecord = Record("Definitions",
      Field(&Definitions::owned, "Owned", "owned"));
};

struct InstallMode {
  bool supported = false;
  std::string type;

  static constexpr auto kRecord =
      Record("InstallMode",
      Field(&InstallMode::supported, "Supported", "supported"),
      Field(&InstallMode::type, "Type", "type"));
};

// The newest version of the operator in a channel.
struct CurrentCsvDesc {
  Definitions definitions;
  std::vector<InstallMode> install_modes;

  static constexpr auto kRecord =
      Record("CurrentCSVDesc",
      Field(&CurrentCsvDesc::definitions, "Definitions", "customresourcedefinitions"),
      Field(&CurrentCsvDesc::install_modes, "InstallModes", "installModes"));
};

struct Channel {
  std::string name;
  CurrentCsvDesc current;

  static constexpr auto kRecord =
      Record("Channel",
      Field(&Channel::name, "Name", "name"),
      Field(&Channel::current, "CurrentCSVDesc", "currentCSVDesc"));
};

// The "status" of the object, which is where its content lies.
struct PackageManifest {
  // Whether the operator can watch every namespace. The first channel that tells decides.
  bool SupportsAllNamespaces() const;

  // Null when the package has no such channel.
  const CurrentCsvDesc* GetActiveChannel(std::string_view name) const;

  std::string default_channel;
  std::vector<Channel> channels;

  static constexpr auto kRecord = Record("PackageManifest",
      Field(&PackageManifest::default_channel, "DefaultChannel", "defaultChannel"),
      Field(&PackageManifest::channels, "Channels", "channels"));
};

// Fails when no catalog source offers the package, and on a value of the wrong type.
Result<PackageManifest> GetPackageManifest(const Context& context, const kube::Client& client,
                                           std::string_view package);

}  // namespace veltrane::operators
