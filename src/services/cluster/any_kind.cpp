#include "services/cluster/any_kind.h"

#include "services/cluster/custom_resources.h"
#include "services/cluster/kinds.h"
#include "services/cluster/resources.h"

namespace veltrane::cluster {
namespace {

// The one place where a standard resource and a custom one part ways.
template <typename Standard, typename Custom>
AnyKindResult Choose(std::string_view plural, Standard standard, Custom custom) {
  if (CheckNormalResource(plural)) return {true, standard()};
  return {false, custom()};
}

}  // namespace

AnyKindResult GetAnyResource(const Context& context, const kube::Client& client, Catalog& catalog,
                             std::string_view plural, std::string_view ns, std::string_view name) {
  return Choose(
      plural, [&] { return GetResource(context, client, plural, ns, name); },
      [&] { return GetCrdResource(context, client, catalog, plural, ns, name); });
}

AnyKindResult CreateAnyResource(const Context& context, const kube::Client& client,
                                Catalog& catalog, const CreateResourceModel& model,
                                std::string_view ns, std::string body) {
  return Choose(
      FindResources(model.kind),
      [&] { return CreateResource(context, client, model, ns, std::move(body)); },
      [&] {
        const std::string plural = catalog.GetResourceFromKind(context, client, model.kind);
        return CreateCustomResource(context, client, catalog, plural, ns, std::move(body));
      });
}

AnyKindResult UpdateAnyResource(const Context& context, const kube::Client& client,
                                Catalog& catalog, std::string_view plural, std::string_view ns,
                                std::string_view name, std::string body) {
  return Choose(
      plural, [&] { return UpdateResource(context, client, plural, ns, name, std::move(body)); },
      [&] { return UpdateCrdResource(context, client, catalog, plural, ns, std::move(body)); });
}

AnyKindResult DeleteAnyResource(const Context& context, const kube::Client& client,
                                Catalog& catalog, std::string_view plural, std::string_view ns,
                                std::string_view name) {
  return Choose(
      plural, [&] { return DeleteResource(context, client, plural, ns, name); },
      [&]() -> Result<RawJson> {
        TRY(DeleteCrdResource(context, client, catalog, plural, ns, name));
        return RawJson{"[]"};
      });
}

}  // namespace veltrane::cluster
