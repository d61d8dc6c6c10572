#include "services/forms/forms.h"

#include "services/forms/object.h"

namespace veltrane::forms {

Result<RawJson> Submit(const Context& context, const kube::Client& client, const Kind& kind,
                       std::string_view ns, std::string_view name, json::object members,
                       bool preview) {
  const auto labels = kind.trait == Trait::kNoLabel ? Object() : AppLabel(name);
  auto object = Object({{"kind", kind.resource.kind},
                        {"apiVersion", kind.resource.ApiVersion()},
                        {"metadata", NewMetadata(name, labels)}});
  for (auto& member : members) object.emplace(member.key(), std::move(member.value()));

  std::string text = WriteJson(object);
  if (preview && kind.HasPreview()) return RawJson{std::move(text)};
  return client.RelayTyped(context, kube::Request::Create(kind.resource, ns, std::move(text)));
}

}  // namespace veltrane::forms
