#include "services/forms/forms.h"

#include "api/routes.h"

namespace veltrane::api {
namespace {

log::Entry EntryOf(const Call& call, const QueryParams& query, const forms::Kind& kind,
                   std::string_view name) {
  log::Fields fields{{"context", query.context}};
  if (kind.IsNamespaced()) fields.emplace_back("namespace", call.Param("namespace"));
  fields.emplace_back("name", name);
  if (kind.HasPreview()) fields.emplace_back("preview", query.preview);
  return call.Log(std::move(fields));
}

template <IsRecord T>
Reply Create(Call& call, const forms::Form<T>& form, const QueryParams& query, const T& record) {
  const auto client = TRY(call.Connect(query.context));
  const auto& ns = call.Param("namespace");
  auto object = TRY(forms::Create(call.context(), client, form, ns, record, query.preview),
                    fmt::format("cannot create {}", form.word));
  EntryOf(call, query, form, record.name).Info(fmt::format("{} created", form.word));
  return Json(std::move(object));
}

template <IsRecord T>
void AddForm(RouteTable& routes, const forms::Form<T>& form) {
  const std::string plural(form.resource.plural);
  const std::string path = (form.IsNamespaced() ? "/namespaces/:namespace/" : "/") + plural;
  const std::string summary = form.HasPreview()
                                  ? fmt::format("Create or preview {}", form.makes)
                                  : fmt::format("Create {}; there is no preview", form.makes);
  const auto handler = [form](Call& call, const QueryParams& query, const Body<T>& record) {
    return Create<T>(call, form, query, record);
  };
  routes.Post(path, handler, {plural, summary}).Cluster();
}

}  // namespace

void AddFormRoutes(RouteTable& routes) {
  std::apply([&](const auto&... form) { (AddForm(routes, form), ...); }, forms::kForms);
}

}  // namespace veltrane::api
