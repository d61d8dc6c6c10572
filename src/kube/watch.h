// Watches: the changes of objects, as they happen.
#pragma once

#include <optional>

#include "kube/client.h"

namespace veltrane::kube {

struct WatchEvent {
  // "ADDED", "MODIFIED", "DELETED", "BOOKMARK" or "ERROR".
  std::string type;
  // On one line, and without "kind" and "apiVersion". For "ERROR" it is a Status.
  RawJson object;
};

// Read by one thread. It ends with its context, which it must not outlive.
class Watch {
 public:
  // Starts watching what `list` would list.
  static Result<Watch> Start(const Context& context, const Client& client, Request list);

  // Waits for the next event; nothing once the server has ended the watch. An event that cannot be
  // decoded is reported as an "ERROR" event, and is the last.
  Result<std::optional<WatchEvent>> Next();

 private:
  explicit Watch(http::ResponseStream stream) : stream_(std::move(stream)) {}

  http::ResponseStream stream_;
  bool broken_ = false;
};

}  // namespace veltrane::kube
