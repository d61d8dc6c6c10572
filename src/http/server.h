// An HTTP/1.1 server with a thread per connection and no time-outs.
#pragma once

#include <functional>

#include "http/exchange.h"
#include "http/socket.h"

namespace veltrane::http {

// Called on the connection's thread, so by many threads at once.
using Handler = std::function<void(Exchange&)>;

// Serves the requests of one connection until it ends.
void ServeConnection(Socket socket, const Handler& handler);

// Serves until the process ends. A connection for which no thread can be had is refused.
[[noreturn]] void Serve(Listener listener, const Handler& handler);

}  // namespace veltrane::http
