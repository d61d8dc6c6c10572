#include "api/watch_stream.h"

#include "http/event_stream.h"

namespace veltrane::api {
namespace {

Status Relay(kube::Watch& watch, http::EventStream& stream) {
  while (const auto event = TRY(watch.Next())) TRY(stream.Send(event->type, event->object.text));
  return {};
}

}  // namespace

void StreamWatch(Call& call, kube::Watch& watch) {
  http::EventStream stream(call.exchange());
  // Leaving is how a client ends a stream, and no fault.
  if (const Status relayed = Relay(watch, stream); !relayed && !call.context().Done()) {
    log::Error(relayed.error().message);
  }
}

}  // namespace veltrane::api
