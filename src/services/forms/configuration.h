// The forms of the kinds that hold data for pods to read.
#pragma once

#include "base/json.h"
#include "base/record.h"
#include "kube/resource.h"

namespace veltrane::forms {

struct ConfigMap {
  std::string name;
  std::map<std::string, std::string> spec_data;

  static constexpr auto kRecord =
      Record(kube::kConfigMaps.kind,
      Field(&ConfigMap::name, "Name", "name").Required(),
      Field(&ConfigMap::spec_data, "SpecData", "specData"));
};

struct SecretDataItems0 {
  std::string key;
  std::string value;  // base64

  static constexpr auto kRecord =
      Record("SecretDataItems0",
      Field(&SecretDataItems0::key, "Key", "key"),
      Field(&SecretDataItems0::value, "Value", "value"));
};

struct Secret {
  std::vector<SecretDataItems0> data;  // of two with one key, the later counts
  std::string name;

  static constexpr auto kRecord =
      Record(kube::kSecrets.kind,
      Field(&Secret::data, "Data", "data"),
      Field(&Secret::name, "Name", "name").Required());
};

json::object Build(const ConfigMap& form);

// Fails on the first value that is not base64. The error tells a position, never the value.
Result<json::object> Build(const Secret& form);

}  // namespace veltrane::forms
