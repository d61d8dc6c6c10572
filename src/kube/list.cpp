/*
 * Reads list answers at different costs. FetchItems parses the whole answer, while RelayItems,
 * CountItems and ForEachItem scan it for the bounds of its items and work on views into its text.
 * ReceiveList and SplitListAnswer go through Split, which tries SplicedItems, made of pieces of
 * the answer, and falls back on TypedItems, which builds a new text. Views last only as long as
 * the text they point into, so each path keeps the answer alive or copies from it.
 */
#include "kube/list.h"

#include <algorithm>

namespace veltrane::kube {
namespace {

auto NotAList() { return Fail("cannot decode the server's answer: not a list of objects"); }

// The members that name an item's type, without braces; empty if the list does not tell.
std::string ItemType(const RawObject& list) {
  std::string kind = list.Text("kind");
  // A "PodList" of "v1" gives "apiVersion":"v1","kind":"Pod". A bare "List" leaves no kind, and so
  // no type.
  if (kind.ends_with("List")) kind.resize(kind.size() - 4);
  if (kind.empty()) return "";
  const std::string type =
      WriteJson(json::object{{"apiVersion", list.Text("apiVersion")}, {"kind", kind}});
  return type.substr(1, type.size() - 2);
}

// The JSON texts of the list's items, as views into its text.
Result<std::vector<std::string_view>> ScanItems(const RawObject& list) {
  const std::string_view array = list["items"];
  // A list whose items are missing or null is an empty list, not a failure.
  if (array.empty() || array == "null") return {};
  auto items = list.Items("items");
  const auto is_object = [](std::string_view item) { return item.starts_with('{'); };
  if (!items || !std::ranges::all_of(*items, is_object)) return NotAList();
  return items;
}

// All of the list's members but "items", as one object.
RawJson Fields(const RawObject& list) {
  std::string fields = "{";
  for (const auto& [key, value] : list.members()) {
    if (key != "items")
      fields += fmt::format(R"({}"{}":{})", fields.size() > 1 ? "," : "", key, value);
  }
  return {fields + "}"};
}

// Whether an item needs the members that name its type.
bool Untyped(const RawObject& item) { return item["kind"].empty() && item["apiVersion"].empty(); }

Result<RawJson> TypedItems(const RawObject& list) {
  const auto items = TRY(ScanItems(list));
  const std::string type = ItemType(list);
  std::string text = "[";
  // Each item grows by at most the type and a comma, so the text need not be reallocated as it
  // grows.
  text.reserve(list["items"].size() + items.size() * (type.size() + 1));
  for (const std::string_view item : items) {
    const auto object = RawObject::Scan(item);
    if (!object) return NotAList();
    if (text.size() > 1) text += ',';
    text += '{';
    if (!type.empty() && Untyped(*object)) {
      text.append(type).append(object->members().empty() ? "" : ",");
    }
    // The item's own brace was written above: {"a":1} becomes a brace, the type, a comma and then
    // "a":1}.
    text += item.substr(1);
  }
  return RawJson{std::move(text += ']')};
}

// The items as the reader found them, with the members that name their type put in. None when
// the reader could not vouch for them; the items are then left to TypedItems, which scans them
// again and words any failure.
std::optional<SplicedText> SplicedItems(const RawObject& list, const RawObjectReader& reader,
                                        SplicedText& body) {
  const std::string_view array = list["items"];
  if (array.empty() || array == "null") return std::nullopt;
  auto elements = reader.rescanned() ? std::nullopt : reader.Objects(array);
  if (!elements) return std::nullopt;
  const std::string type = ItemType(list);
  // One held text serves both cases: `bare` is `typed` without its comma, for an item that is {}.
  const std::string_view typed = body.Hold(type + ",");
  const std::string_view bare = typed.substr(0, type.size());

  SplicedText items;
  items.Append(array.substr(0, 1));
  const char* previous = nullptr;
  for (const auto& [text, object] : *elements) {
    if (previous != nullptr) {
      // A lone comma of the answer joins the pieces before and after it.
      const std::string_view between(previous, text.data() - previous);
      // Anything but a lone comma, such as one with spaces around it, is replaced by a plain
      // comma.
      items.Append(between == "," ? between : ",");
    }
    items.Append(text.substr(0, 1));
    if (!type.empty() && Untyped(object)) items.Append(object.members().empty() ? bare : typed);
    items.Append(text.substr(1));
    previous = text.data() + text.size();
  }
  items.Append(array.substr(array.size() - 1));
  // The pieces point into the answer and the type text that `body` holds, so it has to go with
  // them. The early returns above leave `body` alone, and Split can then still read `list`.
  items.Append(std::move(body));
  return items;
}

Result<SplitList> Split(std::string answer, RawObjectReader& reader) {
  SplicedText body;
  // Held before it is scanned, because `list` and the spliced items point into the held text.
  const std::string& text = body.Hold(std::move(answer));
  const auto list = TRY(ScanAnswer(text, &reader));
  SplitList split{Fields(list), {}};
  if (auto items = SplicedItems(list, reader, body)) {
    split.items = *std::move(items);
  } else {
    // This text is a copy, and `items` holds it itself, since `body` ends with this function.
    split.items.Append(split.items.Hold(TRY(TypedItems(list)).text));
  }
  return split;
}

}  // namespace

Result<std::vector<json::object>> FetchItems(const Context& context, const Client& client,
                                             const Request& request) {
  auto list = TRY(client.Fetch(context, request));
  // A missing key is inserted here as null, so a list without "items" gives an empty vector too.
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
  // Copied, because the text that `list` points into ends with `answer`.
  return RawJson{TRY(ScanItems(list)).empty() ? "[]" : std::string(list["items"])};
}

Result<size_t> CountItems(const Context& context, const Client& client, const Request& request) {
  const auto answer = TRY(client.Send(context, request));
  const auto list = TRY(ScanAnswer(answer.body));
  return TRY(ScanItems(list)).size();
}

SplicedText SplitList::Whole() && {
  // The closing brace is cut off so that more can follow: {"kind":"PodList"} becomes
  // {"kind":"PodList","items": and {} becomes {"items": with no comma.
  const std::string_view members = std::string_view(fields.text).substr(0, fields.text.size() - 1);
  SplicedText whole;
  whole.Append(whole.Hold(fmt::format(R"({}{}"items":)", members, members == "{" ? "" : ",")));
  whole.Append(std::move(items));
  whole.Append("}");
  return whole;
}

Result<SplitList> ReceiveList(const Context& context, const Client& client,
                              const Request& request) {
  auto stream = TRY(client.Open(context, request));
  RawObjectReader reader(3);
  auto answer = TRY(stream.ReadAll([&](std::string_view arrived) { reader.Feed(arrived); }));
  return Split(std::move(answer.body), reader);
}

Result<SplitList> SplitListAnswer(std::string body) {
  RawObjectReader reader(3);
  return Split(std::move(body), reader);
}

Status ForEachItem(const Context& context, const Client& client, const Request& request,
                   const std::function<Status(const json::value& item)>& visit) {
  const auto answer = TRY(client.Send(context, request));
  const auto list = TRY(ScanAnswer(answer.body));
  // All items are known to be objects before the first visit, but one that does not parse is found
  // only at its turn, after the earlier ones were visited.
  for (const auto items = TRY(ScanItems(list)); const std::string_view text : items) {
    const auto item = ParseJson(text);
    if (!item) return NotAList();
    TRY(visit(*item));
  }
  return {};
}

}  // namespace veltrane::kube
