/*
 * Takes a request from route lookup to its log line. Handle finds the route, Run applies the
 * access checks and calls the handler, and the response is sent unless the exchange has been
 * answered already. The router holds only numbers, which are positions in the table's list of
 * routes, so that list must keep its order once the constructor has filled the router.
 */
#include "api/gateway.h"

#include "api/request_log.h"

namespace veltrane::api {
namespace {

// A client may turn a redirected POST into a GET on a 301, whereas a 307 keeps method and body, so
// only a GET gets the 301.
http::Response Redirect(const http::Request& request, std::string_view path) {
  std::string location = http::EscapePath(path);
  if (!request.raw_query.empty()) location += "?" + request.raw_query;
  return {request.method == "GET" ? 301 : 307, {{"Location", location}}};
}

// An exception from a check or from the handler ends here as a logged 500 without a body, so the
// request still reaches its log line in Handle.
http::Response Run(const Route& route, Call& call) {
  try {
    if (auto verdict = CheckAccess(route.group, call); !verdict) return std::move(verdict).error();
    auto reply = route.handler(call, route);
    // Whatever the handler made of it, a body that turned out too large is answered alike.
    if (auto verdict = CheckBodyLength(call); !verdict) return std::move(verdict).error();
    return reply ? *std::move(reply) : HandleError(reply.error());
  } catch (const std::exception& exception) {
    LogPanic(call.exchange().request(), exception.what());
  } catch (...) {
    LogPanic(call.exchange().request(), "unknown exception");
  }
  return Empty(500);
}

}  // namespace

Gateway::Gateway(Services& services, RouteTable table)
    : services_(services), table_(std::move(table)) {
  for (size_t number = 0; const Route& route : table_.routes())
    router_.Add(route.method, route.FullPath(), number++);
}

void Gateway::Handle(http::Exchange& exchange) const {
  const auto start = std::chrono::steady_clock::now();
  const http::Request& request = exchange.request();
  auto match = router_.Find(request.method, request.path);
  if (!match) {
    // A redirect passes no check and leaves no line in the request log, kept as clients know it.
    if (const auto path = router_.FindRedirect(request.method, request.path)) {
      static_cast<void>(exchange.Send(Redirect(request, *path)));
      return;
    }
  }

  Call call(services_, exchange, match ? std::move(match->parameters) : http::PathParameters());
  const http::Response response = match ? Run(table_.routes()[match->route], call) : PageNotFound();
  const Status delivered = exchange.answered() ? Status() : exchange.Send(response);
  LogRequest(request, {exchange.status(), std::chrono::steady_clock::now() - start,
                       call.body_refused(), delivered});
}

}  // namespace veltrane::api
