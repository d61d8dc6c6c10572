#include "services/cluster/catalog.h"

#include <algorithm>

#include "kube/discovery/discovery.h"
#include "kube/list.h"

namespace veltrane::cluster {
namespace {

// The first entry whose `field` is `value`. `list` may be null.
std::optional<ApiResource> FindIn(const ResourceCache::List& list, std::string ApiResource::* field,
                                  std::string_view value) {
  if (!list) return std::nullopt;
  const auto found = std::ranges::find(*list, value, field);
  if (found == list->end()) return std::nullopt;
  return *found;
}

}  // namespace

Result<ResourceCache::List> Catalog::GetAPIResources(const Context& context,
                                                     const kube::Client& client) {
  const auto fetch = [&](const kube::Request& request) { return client.Fetch(context, request); };
  std::vector<ApiResource> list;
  for (const auto& served : TRY(kube::Discover(context, fetch, kube::Groups::kNamedOnly))) {
    list.push_back({served.name, served.group, served.namespaced ? "Namespaced" : "Cluster",
                    served.version, served.kind});
  }
  return api_resources_.Populate(client.config().context, std::move(list));
}

Result<ResourceCache::List> Catalog::GetCustomResourceDefinitions(const Context& context,
                                                                  const kube::Client& client) {
  const auto request = kube::Request::List(kube::kCustomResourceDefinitions, "");
  const auto definitions =
      TRY(Explain("failed to list CRDs", kube::FetchItems(context, client, request)));
  std::vector<ApiResource> list;
  for (const JsonView definition : definitions) {
    const JsonView spec = definition["spec"];
    list.push_back({spec["names"]["plural"].Text(), spec["group"].Text(), spec["scope"].Text(),
                    spec["version"].Text(), spec["names"]["kind"].Text()});
  }
  return definitions_.Populate(client.config().context, std::move(list));
}

Result<std::optional<ApiResource>> Catalog::GetGvr(const Context& context,
                                                   const kube::Client& client,
                                                   std::string_view plural) {
  auto cached = FindIn(api_resources_.Get(client.config().context), &ApiResource::name, plural);
  if (cached) return cached;
  return FindIn(TRY(GetAPIResources(context, client)), &ApiResource::name, plural);
}

Result<ApiResource> Catalog::GetApiResource(const Context& context, const kube::Client& client,
                                            std::string_view plural) {
  auto found = TRY(GetGvr(context, client, plural));
  if (!found) return Fail("resource not found");
  return *std::move(found);
}

std::string Catalog::GetResourceFromKind(const Context& context, const kube::Client& client,
                                         std::string_view kind) {
  auto list = definitions_.Get(client.config().context);
  if (!list) list = GetCustomResourceDefinitions(context, client).value_or(nullptr);
  return FindIn(list, &ApiResource::kind, kind).value_or(ApiResource()).name;
}

}  // namespace veltrane::cluster
