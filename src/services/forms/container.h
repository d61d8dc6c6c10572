// How a form describes the ports, the environment and the volumes of its one container.
// Types are compared exactly, and every conversion keeps the order.
#pragma once

#include "base/json.h"
#include "base/record.h"

namespace veltrane::forms {

struct ContainerPort {
  std::string name;
  int32_t container_port = 0;
  std::string protocol;

  static constexpr auto kRecord = Record("ContainerPort",
      Field(&ContainerPort::name, "Name", "name").Required(),
      Field(&ContainerPort::container_port, "ContainerPort", "containerPort").Required(),
      Field(&ContainerPort::protocol, "Protocol", "protocol").Required());
};

struct ContainerEnvKeyRef {
  std::string name;
  std::string key;

  static constexpr auto kRecord =
      Record("ContainerEnvKeyRef",
      Field(&ContainerEnvKeyRef::name, "Name", "name").Required(),
      Field(&ContainerEnvKeyRef::key, "Key", "key").Required());
};

struct ContainerEnvValueFrom {
  ContainerEnvKeyRef config_map_key_ref;
  ContainerEnvKeyRef secret_key_ref;

  static constexpr auto kRecord =
      Record("ContainerEnvValueFrom",
      Field(&ContainerEnvValueFrom::config_map_key_ref, "ConfigMapKeyRef", "configMapKeyRef"),
      Field(&ContainerEnvValueFrom::secret_key_ref, "SecretKeyRef", "secretKeyRef"));
};

struct ContainerEnv {
  std::string type;  // "Text", "ConfigMap" or "Secret"
  std::string name;
  std::string value;
  ContainerEnvValueFrom value_from;

  static constexpr auto kRecord = Record("ContainerEnv",
      Field(&ContainerEnv::type, "Type", "type").Required(),
      Field(&ContainerEnv::name, "Name", "name").Required(),
      Field(&ContainerEnv::value, "Value", "value"),
      Field(&ContainerEnv::value_from, "ValueFrom", "valueFrom"));
};

struct ContainerVolume {
  std::string type;  // "Pvc", "Secret" or "ConfigMap"
  std::string name;
  std::string claim_name;
  std::string mount_path;
  bool read_only = false;  // counts for a claim alone
  std::string secret_name;
  std::string config_map_name;

  static constexpr auto kRecord = Record("ContainerVolume",
      Field(&ContainerVolume::type, "Type", "type"),
      Field(&ContainerVolume::name, "Name", "name").Required(),
      Field(&ContainerVolume::claim_name, "ClaimName", "claimName").Required(),
      Field(&ContainerVolume::mount_path, "MountPath", "mountPath"),
      Field(&ContainerVolume::read_only, "ReadOnly", "readOnly"),
      Field(&ContainerVolume::secret_name, "SecretName", "secretName"),
      Field(&ContainerVolume::config_map_name, "ConfigMapName", "ConfigMapName"));
};

using ContainerPorts = std::vector<ContainerPort>;
using ContainerEnvs = std::vector<ContainerEnv>;
using ContainerVolumes = std::vector<ContainerVolume>;

// A container's "ports".
json::array ConvertToModel(const ContainerPorts& ports);

// A container's "env". A variable of an unknown type has its name alone.
json::array ConvertToModel(const ContainerEnvs& env);

// A pod's "volumes", and its container's "volumeMounts". A volume of an unknown type is in neither.
json::array ConvertToModel(const ContainerVolumes& volumes);
json::array ConvertToModelVolumeMount(const ContainerVolumes& volumes);

}  // namespace veltrane::forms
