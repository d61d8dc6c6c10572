#include "services/forms/container.h"

#include "services/forms/object.h"

namespace veltrane::forms {
namespace {

Member ValueFrom(std::string_view source, const ContainerEnvKeyRef& ref) {
  return {"valueFrom", Object({{source, Object({IfSet("name", ref.name), {"key", ref.key}})}})};
}

Member ValueOf(const ContainerEnv& variable) {
  const auto& [config_map, secret] = variable.value_from;
  if (variable.type == "ConfigMap") return ValueFrom("configMapKeyRef", config_map);
  if (variable.type == "Secret") return ValueFrom("secretKeyRef", secret);
  return IfSet("value", variable.type == "Text" ? variable.value : "");
}

std::optional<Member> SourceOf(const ContainerVolume& volume) {
  if (volume.type == "Pvc") {
    return Member("persistentVolumeClaim", Object({{"claimName", volume.claim_name}}));
  }
  if (volume.type == "Secret") {
    return Member("secret", Object({IfSet("secretName", volume.secret_name)}));
  }
  if (volume.type == "ConfigMap") {
    return Member("configMap", Object({IfSet("name", volume.config_map_name)}));
  }
  return std::nullopt;
}

}  // namespace

json::array ConvertToModel(const ContainerPorts& ports) {
  json::array list;
  for (const auto& [name, number, protocol] : ports) {
    list.push_back(
        Object({IfSet("name", name), {"containerPort", number}, IfSet("protocol", protocol)}));
  }
  return list;
}

json::array ConvertToModel(const ContainerEnvs& env) {
  json::array list;
  for (const auto& variable : env) {
    list.push_back(Object({{"name", variable.name}, ValueOf(variable)}));
  }
  return list;
}

json::array ConvertToModel(const ContainerVolumes& volumes) {
  json::array list;
  for (const auto& volume : volumes) {
    const auto source = SourceOf(volume);
    if (source) list.push_back(Object({{"name", volume.name}, *source}));
  }
  return list;
}

json::array ConvertToModelVolumeMount(const ContainerVolumes& volumes) {
  json::array list;
  for (const auto& volume : volumes) {
    if (!SourceOf(volume)) continue;
    list.push_back(Object({{"name", volume.name},
                           IfSet("readOnly", volume.type == "Pvc" && volume.read_only),
                           {"mountPath", volume.mount_path}}));
  }
  return list;
}

}  // namespace veltrane::forms
