#include "services/forms/configuration.h"

#include "base/base64.h"
#include "services/forms/object.h"

namespace veltrane::forms {

json::object Build(const ConfigMap& form) { return Object({IfSet("data", form.spec_data)}); }

Result<json::object> Build(const Secret& form) {
  std::map<std::string, std::string> data;
  for (const auto& [key, value] : form.data) data[key] = EncodeBase64(TRY(DecodeBase64(value)));
  return Object({IfSet("data", data)});
}

}  // namespace veltrane::forms
