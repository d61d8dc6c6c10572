#include "kube/client.h"

#include <algorithm>

#include "base/text.h"
#include "kube/refusal.h"

namespace veltrane::kube {
namespace {

constexpr int kMostRetries = 10;
constexpr std::string_view kUndecodable = "cannot decode the server's answer";

void AddImpersonation(http::HeaderList& headers, const Impersonation& as) {
  if (!as.user.empty()) headers.Add("Impersonate-User", as.user);
  if (!as.uid.empty()) headers.Add("Impersonate-Uid", as.uid);
  for (const auto& group : as.groups) headers.Add("Impersonate-Group", group);
  for (const auto& [key, values] : as.extra) {
    const std::string name =
        "Impersonate-Extra-" + ReplaceAll(http::EscapeQueryText(key), "+", "%20");
    for (const auto& value : values) headers.Add(name, value);
  }
}

// How long the server wants us to wait before asking again, if it does.
std::optional<std::chrono::seconds> RetryDelay(const http::Response& response) {
  if (response.status != 429 && response.status < 500) return std::nullopt;
  const auto seconds = ParseInt(response.headers.Get("Retry-After"));
  if (!seconds) return std::nullopt;
  return std::chrono::seconds(std::clamp<int64_t>(*seconds, 0, INT32_MAX));
}

Status CheckNoFailure(JsonView answer) {
  if (answer["kind"].TextView() != "Status" || answer["status"].TextView() == "Success") return {};
  return Propagate(StatusError(answer));
}

}  // namespace

Result<Client::Authorized> Client::Authorize(const Context& context,
                                             http::ClientRequest& outgoing) const {
  AddImpersonation(outgoing.headers, config_->impersonation);
  if (!config_->exec) {
    if (!config_->authorization.empty())
      outgoing.headers.Add("Authorization", config_->authorization);
    return Authorized{config_->endpoint, nullptr};
  }
  auto credential = TRY(transport_->exec_credentials_.Get(context, *config_));
  if (!credential->token.empty())
    outgoing.headers.Add("Authorization", "Bearer " + credential->token);
  Authorized authorized{config_->endpoint, credential};
  authorized.endpoint.tls.certificate = credential->certificate;
  authorized.endpoint.tls.key = credential->key;
  return authorized;
}

Result<http::ResponseStream> Client::Attempt(const Context& context, const Request& request) const {
  auto outgoing = TRY(request.Build());
  outgoing.accept_gzip = config_->accept_gzip;
  const auto authorized = TRY(Authorize(context, outgoing));
  auto answer = TRY(transport_->http_.Open(context, authorized.endpoint, std::move(outgoing)));
  if (answer.status() == 401 && authorized.credential)
    transport_->exec_credentials_.Reject(*config_, authorized.credential);
  return answer;
}

Result<http::ResponseStream> Client::Open(const Context& context, const Request& request) const {
  for (int retries = 0;; ++retries) {
    http::Response refusal;
    {
      auto answer = TRY(Attempt(context, request));
      if (answer.status() >= 200 && answer.status() <= 206) return answer;
      refusal = TRY(answer.ReadAll());
    }
    const auto delay = RetryDelay(refusal);
    if (!delay || retries == kMostRetries) return Propagate(Refusal(refusal, request.Describe()));
    TRY(context.Sleep(*delay));
  }
}

Result<http::Response> Client::Send(const Context& context, const Request& request) const {
  return TRY(Open(context, request)).ReadAll();
}

Result<json::object> Client::Fetch(const Context& context, const Request& request) const {
  const auto response = TRY(Send(context, request));
  auto object = TRY(Explain(kUndecodable, ParseJsonObject(response.body)));
  TRY(CheckNoFailure(object));
  return object;
}

Result<RawJson> Client::Relay(const Context& context, const Request& request) const {
  auto response = TRY(Send(context, request));
  TRY(ScanAnswer(response.body));
  return RawJson{std::move(response.body)};
}

Result<RawJson> Client::RelayTyped(const Context& context, const Request& request) const {
  auto response = TRY(Send(context, request));
  const auto object = TRY(ScanAnswer(response.body));
  EraseMembers(response.body, object, {"kind", "apiVersion"});
  return RawJson{std::move(response.body)};
}

Result<RawObject> ScanAnswer(const std::string& body, RawObjectReader* reader) {
  auto object =
      TRY(Explain(kUndecodable, reader != nullptr ? reader->Finish(body) : RawObject::Scan(body)));
  if (object["kind"] == R"("Status")") {
    const auto status = TRY(Explain(kUndecodable, ParseJson(body)));
    TRY(CheckNoFailure(status));
  }
  return object;
}

}  // namespace veltrane::kube
