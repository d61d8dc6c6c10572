#include "http/event_stream.h"

namespace veltrane::http {

// A client that has gone needs no head.
EventStream::~EventStream() { static_cast<void>(Begin()); }

Status EventStream::Begin() {
  if (exchange_.answered()) return {};
  return exchange_.BeginStream({{"Content-Type", "text/event-stream"},
                                {"Cache-Control", "no-transform"},
                                {"Connection", "keep-alive"}});
}

Status EventStream::Send(std::string_view type, std::string_view data) {
  TRY(Begin());
  return exchange_.Write(fmt::format("event:{}\ndata:{}\n\n", type, data));
}

}  // namespace veltrane::http
