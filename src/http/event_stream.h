// Server-sent events.
#pragma once

#include "http/exchange.h"

namespace veltrane::http {

// Answers an exchange with a stream of events. Nothing is sent before the first event; a stream
// that ends without one sends its head then.
class EventStream {
 public:
  explicit EventStream(Exchange& exchange) : exchange_(exchange) {}
  EventStream(const EventStream&) = delete;
  ~EventStream();

  // The event leaves at once. Neither text may hold a line break.
  Status Send(std::string_view type, std::string_view data);

 private:
  Status Begin();

  Exchange& exchange_;
};

}  // namespace veltrane::http
