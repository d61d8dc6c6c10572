#include "kube/table_client.h"

#include "base/record_json.h"
#include "base/text.h"
#include "kube/list.h"
#include "kube/table.h"

namespace veltrane::kube {
namespace {

constexpr std::string_view kAcceptTable =
    "application/json;as=Table;g=meta.k8s.io;v=v1,"
    "application/json;as=Table;g=meta.k8s.io;v=v1beta1, */*";

std::string_view Spell(IncludeObject include) {
  if (include == IncludeObject::kServerDefault) return "";
  return include == IncludeObject::kObject ? "Object" : "Metadata";
}

Result<Table> TableOfItem(const std::string& body) {
  return TransformItemToGenericTable(TRY(ParseJsonObject(body)));
}

Result<Table> TableOfList(const std::string& body) {
  auto split = TRY(SplitListAnswer(body));
  const auto list = TRY(ParseJson(std::move(split).Whole().Joined()));
  return TransformListToGenericTable(list);
}

Result<RawJson> AsTable(http::ResponseStream stream,
                        Result<Table> (*fallback)(const std::string&)) {
  // The usual beginning, cut off while that is cheap.
  TRY(stream.ReplacePrefix(R"({"kind":"Table","apiVersion":"meta.k8s.io/v1",)", "{"));
  // A Table can run to megabytes: it is checked while it arrives.
  RawObjectReader reader;
  std::string body =
      TRY(stream.ReadAll([&](std::string_view arrived) { reader.Feed(arrived); })).body;
  const auto answer = TRY(ScanAnswer(body, &reader));
  if (!answer["columnDefinitions"].starts_with('[')) return ToRawJson(TRY(fallback(body)));
  const std::string_view rows = answer["rows"];
  if (!rows.empty() && rows != "null" && !rows.starts_with('[')) {
    return Fail("cannot decode the server's answer: the rows of its table are not a list");
  }
  EraseMembers(body, answer, {"kind", "apiVersion"});
  return RawJson{std::move(body)};
}

}  // namespace

Result<Request> TableClient::Prepare(const Context& context, const TableQuery& query,
                                     std::optional<std::string_view> name,
                                     const ListOptions& options) const {
  const auto address = [&](Resource resource, std::string_view ns) -> Request {
    return (name ? Request::Get(resource, ns, *name) : Request::List(resource, ns, options))
        .Accept(kAcceptTable)
        .Parameter("includeObject", Spell(query.include));
  };
  if (const auto served = TRY(mapper_->Find(context, client_, query.plural))) {
    return address({served->group, served->version, query.plural},
                   served->namespaced ? query.ns : "");
  }
  // The server words the refusal of a plural that it does not serve. Should the bare path lead
  // somewhere, as "/version" does, that is still no resource.
  TRY(client_.Open(context, address({.plural = query.plural}, "")));
  return Fail("no matches for resource {}", Quote(query.plural));
}

Result<RawJson> TableClient::Get(const Context& context, const TableQuery& query,
                                 std::string_view name) const {
  const auto request = TRY(Prepare(context, query, name, {}));
  return AsTable(TRY(client_.Open(context, request)), TableOfItem);
}

Result<RawJson> TableClient::List(const Context& context, const TableQuery& query,
                                  const ListOptions& options) const {
  const auto request = TRY(Prepare(context, query, std::nullopt, options));
  return AsTable(TRY(client_.Open(context, request)), TableOfList);
}

Result<Watch> TableClient::Watch(const Context& context, const TableQuery& query,
                                 const ListOptions& options) const {
  return kube::Watch::Start(context, client_, TRY(Prepare(context, query, std::nullopt, options)));
}

Result<Watch> TableClient::WatchByName(const Context& context, const TableQuery& query,
                                       std::string_view name) const {
  return Watch(context, query, {.field_selector = FieldEquals("metadata.name", name)});
}

}  // namespace veltrane::kube
