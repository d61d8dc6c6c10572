/*
 * Gives a handler the caller's identity, the path parameters, the body and connections to a
 * cluster. Connecting and logging both take the identity from Caller(), which reads the two
 * headers afresh at each call, so the access checks must have rewritten those headers before a
 * handler runs.
 */
#include "api/call.h"

namespace veltrane::api {

identity::Headers Call::Caller() const {
  const http::HeaderList& headers = exchange_.request().headers;
  return {std::string(headers.Get(kUserHeader)), std::string(headers.Get(kGroupsHeader))};
}

const std::string& Call::Param(std::string_view name) const {
  // The function returns a reference, so the fallback for an unknown name has to outlive the call.
  static const std::string kNone;
  const auto found = parameters_.find(name);
  return found == parameters_.end() ? kNone : found->second;
}

Checked<std::string> Call::RawBody() {
  auto body = exchange_.ReadBody(kMostBody);
  // A body over the limit does not count as refused: body_too_large() reports it, and the gateway
  // answers it with 413.
  body_refused_ = !body && !exchange_.body_too_large();
  return TRY(std::move(body), kModelValidationError, 400);
}

Checked<std::string> Call::ObjectText() {
  auto text = TRY(RawBody());
  // The handler parses the text again, without a budget: a parse costs the same each time.
  JsonBudget budget(BodyBudget(text.size()));
  static_cast<void>(ParseJson(text, budget));
  body_too_costly_ = budget.exceeded();
  if (body_too_costly_)
    return Propagate(Error{"request body too large to parse"}, kModelValidationError, 400);
  return text;
}

Checked<kube::Client> Call::Connect(std::string_view context) {
  return TRY(services_.connector.GetClient(context, Caller()), kCannotConnect);
}

Checked<kube::TableClient> Call::ConnectTables(std::string_view context) {
  return TRY(services_.connector.GetTableClient(context, Caller()), kCannotConnect);
}

log::Entry Call::Log(log::Fields fields) const {
  const auto [as, as_group] = Caller();
  fields.emplace_back("as", as);
  fields.emplace_back("as-group", as_group);
  return log::With(std::move(fields));
}

}  // namespace veltrane::api
