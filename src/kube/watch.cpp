#include "kube/watch.h"

#include <algorithm>

#include "base/text.h"

namespace veltrane::kube {
namespace {

Result<WatchEvent> DecodeEvent(std::string_view line) {
  constexpr std::string_view kTypes[] = {"ADDED", "MODIFIED", "DELETED", "BOOKMARK", "ERROR"};
  const auto envelope = TRY(RawObject::Scan(line));
  WatchEvent event{envelope.Text("type"), {std::string(envelope["object"])}};
  if (std::ranges::count(kTypes, event.type) == 0) {
    return Fail("invalid watch event type {}", Quote(event.type));
  }
  std::string& text = event.object.text;
  EraseMembers(text, TRY(RawObject::Scan(text)), {"kind", "apiVersion"});
  // White space to JSON, but the end of a line to others.
  std::ranges::replace(text, '\r', ' ');
  return event;
}

WatchEvent Undecodable(const Error& cause) {
  const json::object status{
      {"metadata", json::object()},
      {"status", "Failure"},
      {"message", "unable to decode an event from the watch stream: " + cause.message},
      {"reason", "InternalError"},
      {"code", 500}};
  return {"ERROR", {WriteJson(status)}};
}

}  // namespace

Result<Watch> Watch::Start(const Context& context, const Client& client, Request list) {
  return Watch(TRY(client.Open(context, std::move(list).Watching())));
}

Result<std::optional<WatchEvent>> Watch::Next() {
  while (!broken_) {
    const std::string_view line = TRY(stream_.ReadLine());
    if (line.empty()) break;
    if (Trim(line).empty()) continue;
    auto event = DecodeEvent(line);
    broken_ = !event;
    return event ? *std::move(event) : Undecodable(event.error());
  }
  return std::nullopt;
}

}  // namespace veltrane::kube
