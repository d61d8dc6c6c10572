// The forms that ask for storage and offer it, always as "ReadWriteOnce". A capacity that is no
// quantity fails with the parser's error.
#pragma once

#include "base/json.h"
#include "base/record.h"
#include "kube/resource.h"

namespace veltrane::forms {

struct PersistentVolumeClaim {
  std::string capacity;
  std::string name;

  static constexpr auto kRecord =
      Record(kube::kPersistentVolumeClaims.kind,
      Field(&PersistentVolumeClaim::capacity, "CapacityStorage", "capacityStorage").Required(),
      Field(&PersistentVolumeClaim::name, "Name", "name").Required());
};

struct PersistentVolume {
  std::string capacity;
  std::string host_path;
  std::string name;

  static constexpr auto kRecord = Record(kube::kPersistentVolumes.kind,
      Field(&PersistentVolume::capacity, "CapacityStorage", "capacityStorage").Required(),
      Field(&PersistentVolume::host_path, "HostPath", "hostPath").Required(),
      Field(&PersistentVolume::name, "Name", "name").Required());
};

Result<json::object> Build(const PersistentVolumeClaim& form);
Result<json::object> Build(const PersistentVolume& form);

}  // namespace veltrane::forms
