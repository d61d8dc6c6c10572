/*
 * Serves each request along one of two paths. Standard plurals are resolved by GetRestClient,
 * others by the catalog, which also settles the namespace to ask in. The Table functions leave
 * that choice to the table client and differ only in the query they hand it. The plain reads
 * adjust the JSON text around the objects and leave the objects themselves in the text they came
 * in.
 */
#include "services/cluster/resources.h"

#include "base/log.h"
#include "services/cluster/custom_resources.h"
#include "services/cluster/kinds.h"

namespace veltrane::cluster {
namespace {

using kube::IncludeObject;
using kube::Request;

// The list and its watch share this query, so that the rows a watch sends carry the same kind of
// object as those first listed.
kube::TableQuery ListQuery(std::string_view plural, std::string_view ns) {
  return {plural, ns,
          plural == kube::kNodes.plural ? IncludeObject::kObject : IncludeObject::kMetadata};
}

Result<kube::SplitList> ListResources(const Context& context, const kube::Client& client,
                                      std::string_view plural, std::string_view ns) {
  auto list = TRY(kube::ReceiveList(
      context, client, Request::List(GetRestClient(plural), ns).Accept("application/json")));
  const auto sent = TRY(ParseJsonObject(list.fields.text));
  json::object fields{{"apiVersion", ""}, {"kind", FindResourceKind(plural)}};
  // Inserting leaves keys that are already present alone, so the "apiVersion" and "kind" set above
  // win over any that the server sent. Its other fields, such as "metadata", are added after them.
  fields.insert(sent.begin(), sent.end());
  list.fields.text = WriteJson(fields);
  return list;
}

// Puts the answer together from pieces: fields {"a":1} and items [] read
// {"Object":{"a":1},"items":[]}. The items are moved in, not copied into one long text.
SplicedText ListAnswer(std::string_view fields, SplicedText items) {
  SplicedText answer;
  // The formatted text is a temporary, so the answer is given it to hold for as long as its pieces
  // are in use.
  answer.Append(answer.Hold(fmt::format(R"({{"Object":{},"items":)", fields)));
  answer.Append(std::move(items));
  answer.Append("}");
  return answer;
}

}  // namespace

Result<RawJson> ListResourcesTable(const Context& context, const kube::TableClient& tables,
                                   std::string_view plural, std::string_view ns) {
  return tables.List(context, ListQuery(plural, ns));
}

Result<kube::Watch> WatchResourcesTableStream(const Context& context,
                                              const kube::TableClient& tables,
                                              std::string_view plural, std::string_view ns,
                                              const std::string& resource_version) {
  // The watch starts from the version given, normally that of a list read before, so that changes
  // made in between are not lost.
  return tables.Watch(context, ListQuery(plural, ns), {.resource_version = resource_version});
}

Result<RawJson> GetResourceTable(const Context& context, const kube::TableClient& tables,
                                 std::string_view plural, std::string_view ns,
                                 std::string_view name) {
  return tables.Get(context, {plural, ns, IncludeObject::kObject}, name);
}

Result<kube::Watch> WatchResourceTableStream(const Context& context,
                                             const kube::TableClient& tables,
                                             std::string_view plural, std::string_view ns,
                                             std::string_view name) {
  return tables.WatchByName(context, {plural, ns, IncludeObject::kObject}, name);
}

Result<SplicedText> ListResourcesDynamically(const Context& context, const kube::Client& client,
                                             Catalog& catalog, std::string_view plural,
                                             std::string_view ns) {
  if (CheckNormalResource(plural)) {
    auto list = TRY(ListResources(context, client, plural, ns));
    log::Info("list resources");
    return ListAnswer(list.fields.text, std::move(list.items));
  }
  const auto served = TRY(catalog.GetGvr(context, client, plural));
  // A plural that is not served is an answer here, not a failure. Only a lookup that itself fails
  // ends the call through TRY.
  if (!served) {
    SplicedText none;
    none.Append("null");
    return ListAnswer("null", std::move(none));
  }
  auto list =
      TRY(ListCustomResources(context, client, served->resource(), served->NamespaceFor(ns)));
  log::Info("list custom resources");
  return ListAnswer(list.fields.text, std::move(list.items));
}

Result<RawJson> GetResource(const Context& context, const kube::Client& client,
                            std::string_view plural, std::string_view ns, std::string_view name) {
  auto object = TRY(client.RelayTyped(context, Request::Get(GetRestClient(plural), ns, name)));
  // The kind goes in right after the opening brace, so the text must start with that brace.
  // {"metadata":{}} becomes {"kind":"Pod","metadata":{}}, and {} becomes {"kind":"Pod"}, where a
  // comma would make the JSON invalid.
  object.text.insert(
      1, fmt::format(R"("kind":"{}"{})", FindResourceKind(plural), object.text == "{}" ? "" : ","));
  return object;
}

Result<RawJson> GetCrdResource(const Context& context, const kube::Client& client, Catalog& catalog,
                               std::string_view plural, std::string_view ns,
                               std::string_view name) {
  // Unlike ListResourcesDynamically, this has no empty answer to give: the lookup yields a
  // resource or its failure is the result.
  const auto served = TRY(catalog.GetApiResource(context, client, plural));
  return client.Relay(context, Request::Get(served.resource(), served.NamespaceFor(ns), name));
}

}  // namespace veltrane::cluster
