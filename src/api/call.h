// One request, as its handler sees it.
#pragma once

#include "api/query_params.h"
#include "api/reply.h"
#include "http/binding.h"
#include "http/exchange.h"
#include "http/router.h"
#include "services/services.h"

namespace veltrane::api {
namespace route_detail {
struct Binder;
}  // namespace route_detail

// Where the access proxy, or the middleware in its name, puts the caller's identity.
inline constexpr std::string_view kUserHeader = "X-Pomerium-Authenticated-User-Email";
inline constexpr std::string_view kGroupsHeader = "X-Pomerium-Authenticated-User-Groups";

// The largest request body that is taken: the API server's own limit, since it takes no object
// that is longer.
inline constexpr size_t kMostBody = size_t{3} << 20;

// Lives on the request's thread for as long as the request. The steps that can fail return their
// own answers: 400 "model validation error" for binding, 500 "cannot connect to kubernetes" for
// connecting.
class Call {
 public:
  Call(Services& services, http::Exchange& exchange, http::PathParameters parameters)
      : services_(services), exchange_(exchange), parameters_(std::move(parameters)) {}

  Services& services() { return services_; }
  http::Exchange& exchange() { return exchange_; }
  const http::Exchange& exchange() const { return exchange_; }

  // Ends when the client hangs up.
  const Context& context() const { return exchange_.context(); }

  identity::Headers Caller() const;

  // A path parameter; empty if the route has none of that name.
  const std::string& Param(std::string_view name) const;

  // What a malformed pair of the query does to a GET. On other methods it is skipped.
  enum class BadPairs { kRefused, kSkipped };

  // Whether the body failed to bind, which the request log reports.
  bool body_refused() const { return body_refused_; }

  // Whether the body was too large to read, or to parse and bind within its budget (BodyBudget);
  // the gateway answers either with 413.
  bool body_too_large() const { return exchange_.body_too_large() || body_too_costly_; }

  // The caller's connection to the cluster of a kubeconfig context.
  Checked<kube::Client> Connect(std::string_view context);
  Checked<kube::TableClient> ConnectTables(std::string_view context);

  // An entry with `fields`, and then "as" and "as-group".
  log::Entry Log(log::Fields fields) const;

 private:
  // The route binds what its handler takes (api/route.h), and nothing else does.
  friend struct route_detail::Binder;

  template <IsRecord T>
  Checked<T> BindQuery(BadPairs on_get) const {
    const http::Request& request = exchange_.request();
    if (request.method == "GET" && on_get == BadPairs::kRefused) {
      TRY(request.query.status(), kModelValidationError, 400);
    }
    return TRY(http::BindQuery<T>(request.query), kModelValidationError, 400);
  }

  template <IsRecord T>
  Checked<T> BindBody() {
    const auto text = TRY(RawBody());
    JsonBudget budget(BodyBudget(text.size()));
    auto record = http::BindJson<T>(text, budget);
    body_too_costly_ = budget.exceeded();
    body_refused_ = !record && !body_too_costly_;
    return TRY(std::move(record), kModelValidationError, 400);
  }

  // At most kMostBody bytes; a longer body fails, and the gateway answers it with 413.
  Checked<std::string> RawBody();

  // The body as RawBody gives it, once it is known to parse within its budget, as the handler will
  // parse it; one that does not fails too, for 413. A body that is no JSON at all is the
  // handler's to answer.
  Checked<std::string> ObjectText();

  Services& services_;
  http::Exchange& exchange_;
  const http::PathParameters parameters_;
  bool body_refused_ = false;
  bool body_too_costly_ = false;
};

}  // namespace veltrane::api
