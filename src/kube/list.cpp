#include "kube/list.h"

#include <algorithm>

namespace veltrane::kube {
namespace {

auto NotAList() { return Fail("cannot decode the server's answer: not a list of objects"); }

// The members that name an item's type, without braces; empty if the list does not tell.
std::string ItemType(const RawObject& list) {
  std::string kind = list.Text("kind");
  if (kind.ends_with("List")) kind.resize(kind.size() - 4);
  if (kind.empty()) return "";
  const std::string type =
      WriteJson(json::object{{"apiVersion", list.Text("apiVersion")}, {"kind", kind}});
  return type.substr(1, type.size() - 2);
}

// The JSON texts of the list's items, as views into its text.
Result<std::vector<std::string_view>> ScanItems(const RawObject& list) {
  const std::string_view array = list["items"];
  if (array.empty() || array == "null") return {};
  auto items = list.Items("items");
  const auto is_object = [](std::string_view item) { return item.starts_with('{'); };
  if (!items || !std::ranges::all_of(*items, is_object)) return NotAList();
  return items;
}

Result<RawJson> TypedItems(const RawObject& list) {
  const auto items = TRY(ScanItems(list));
  const std::string type = ItemType(list);
  std::string text = "[";
  text.reserve(list["items"].size() + items.size() * (type.size() + 1));
  for (const std::string_view item : items) {
    const auto object = RawObject::Scan(item);
    if (!object) return NotAList();
    if (text.size() > 1) text += ',';
    text += '{';
    if (!type.empty() && (*object)["kind"].empty() && (*object)["apiVersion"].empty()) {
      text.append(type).append(object->members().empty() ? "" : ",");
    }
    text += item.substr(1);
  }
  return RawJson{std::move(text += ']')};
}

}  // namespace

Result<std::vector<json::object>> FetchItems(const Context& context, const Client& client,
                                             const Request& request) {
  auto list = TRY(client.Fetch(context, request));
  json::value& items = list["items"];
  std::vector<json::object> objects;
  if (items.is_null()) return objects;
  if (!items.is_array()) return NotAList();
  objects.reserve(items.get_array().size());
  for (json::value& item : items.get_array()) {
    if (!item.is_object()) return NotAList();
    objects.push_back(std::move(item.get_object()));
  }
  return objects;
}

Result<RawJson> RelayItems(const Context& context, const Client& client, const Request& request) {
  const auto answer = TRY(client.Send(context, request));
  const auto list = TRY(ScanAnswer(answer.body));
  return RawJson{TRY(ScanItems(list)).empty() ? "[]" : std::string(list["items"])};
}

Result<size_t> CountItems(const Context& context, const Client& client, const Request& request) {
  const auto answer = TRY(client.Send(context, request));
  const auto list = TRY(ScanAnswer(answer.body));
  return TRY(ScanItems(list)).size();
}

RawJson SplitList::Joined() const {
  const std::string_view members = std::string_view(fields.text).substr(0, fields.text.size() - 1);
  return {fmt::format(R"({}{}"items":{}}})", members, members == "{" ? "" : ",", items.text)};
}

Result<SplitList> SplitListAnswer(const std::string& body) {
  const auto list = TRY(ScanAnswer(body));
  std::string fields = "{";
  for (const auto& [key, value] : list.members()) {
    if (key != "items")
      fields += fmt::format(R"({}"{}":{})", fields.size() > 1 ? "," : "", key, value);
  }
  auto items = TRY(TypedItems(list));
  return SplitList{{fields + "}"}, std::move(items)};
}

Status ForEachItem(const Context& context, const Client& client, const Request& request,
                   const std::function<Status(const json::value& item)>& visit) {
  const auto answer = TRY(client.Send(context, request));
  const auto list = TRY(ScanAnswer(answer.body));
  for (const auto items = TRY(ScanItems(list)); const std::string_view text : items) {
    const auto item = ParseJson(text);
    if (!item) return NotAList();
    TRY(visit(*item));
  }
  return {};
}

}  // namespace veltrane::kube
