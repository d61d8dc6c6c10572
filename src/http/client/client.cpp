#include "http/client/client.h"

#include <algorithm>
#include <optional>

#include "base/text.h"
#include "http/client/direct_session.h"
#include "http/client/multiplexed_session.h"
#include "http/client/multiplexer.h"
#include "http/client/proxy.h"

namespace veltrane::http {
namespace {

constexpr size_t kMostIdle = 64;
// libcurl looks at every request of a connection whenever it is woken for one of them, so a
// thousand watches on one connection would cost a million looks to open. Those of an endpoint are
// spread over connections of this many each.
constexpr long kRequestsPerMultiplexer = 64;
// GETs whose lengths are kept; past that, they are forgotten all at once.
constexpr size_t kMostLengths = 256;
// Room beyond the last length, so that a list that has grown a little is not moved.
constexpr size_t kLengthMarginShift = 4;

// The GETs that can be told apart by URL, and whose answers are read whole.
std::optional<std::string> LengthKey(const Session& session) {
  const ClientRequest& request = session.request();
  if (request.method != "GET" || request.long_lived || request.multiplexed) return std::nullopt;
  return session.endpoint().server.Text() + request.target;
}

std::string& TheUserAgent() {
  // Never destroyed: detached threads may still send while the process exits.
  static auto* const kAgent = new std::string;
  return *kAgent;
}

}  // namespace

void SetUserAgent(std::string agent) { TheUserAgent() = std::move(agent); }

const std::string& UserAgent() { return TheUserAgent(); }

ResponseStream::ResponseStream(Client& client, Context context, std::unique_ptr<Session> session)
    : client_(&client), context_(std::move(context)), session_(std::move(session)) {}

ResponseStream::ResponseStream(ResponseStream&&) noexcept = default;
ResponseStream& ResponseStream::operator=(ResponseStream&&) noexcept = default;

ResponseStream::~ResponseStream() {
  if (session_ && session_->Recycle()) client_->Keep(std::move(session_));
}

int ResponseStream::status() const { return session_->response().status; }

const HeaderList& ResponseStream::headers() const { return session_->response().headers; }

Result<std::string_view> ResponseStream::ReadLine() {
  std::string& buffer = session_->response().body;
  size_t end = buffer.find('\n', consumed_);
  while (end == std::string::npos) {
    buffer.erase(0, std::exchange(consumed_, 0));
    // A stream may now be quiet for hours, and should not sit on the room of its last burst.
    if (buffer.empty()) session_->Rest();
    const size_t searched = buffer.size();
    if (!TRY(session_->Advance(context_))) break;
    end = buffer.find('\n', searched);
  }
  const size_t begin = std::exchange(consumed_, end == std::string::npos ? buffer.size() : end + 1);
  return std::string_view(buffer).substr(begin, consumed_ - begin);
}

Status ResponseStream::ReplacePrefix(std::string_view from, std::string_view to) {
  std::string& buffer = session_->response().body;
  while (buffer.size() < from.size()) {
    if (!TRY(session_->Advance(context_))) break;
  }
  if (buffer.starts_with(from)) buffer.replace(0, from.size(), to);
  return {};
}

Result<Response> ResponseStream::ReadAll(const std::function<void(std::string_view)>& arrived) {
  Response& response = session_->response();
  response.body.erase(0, std::exchange(consumed_, 0));
  while (TRY(session_->Advance(context_))) {
    if (arrived) arrived(response.body);
  }
  client_->RememberLength(*session_, response.body.size());
  return std::move(response);
}

Client::Client() = default;

Client::~Client() = default;

Result<ResponseStream> Client::Open(const Context& context, const Endpoint& endpoint,
                                    ClientRequest request) {
  std::unique_ptr<Session> session;
  if (request.multiplexed) {
    session = TRY(MultiplexedSession::Create(TRY(Share(endpoint))));
  } else if (session = Take(endpoint); !session) {
    session = TRY(DirectSession::Create(endpoint));
  }
  TRY(session->Start(std::move(request)));
  session->ExpectBody(LastLength(*session));
  while (!session->has_head()) {
    if (!TRY(session->Advance(context))) break;
  }
  return ResponseStream(*this, context, std::move(session));
}

std::unique_ptr<Session> Client::Take(const Endpoint& endpoint) {
  const std::lock_guard lock(mutex_);
  for (auto candidate = idle_.end(); candidate != idle_.begin();) {
    if ((*--candidate)->endpoint() != endpoint) continue;
    auto session = std::move(*candidate);
    idle_.erase(candidate);
    return session;
  }
  return nullptr;
}

void Client::Keep(std::unique_ptr<Session> session) {
  std::unique_ptr<Session> evicted;  // closed after the lock is released
  const std::lock_guard lock(mutex_);
  idle_.push_back(std::move(session));
  if (idle_.size() <= kMostIdle) return;
  evicted = std::move(idle_.front());
  idle_.erase(idle_.begin());
}

size_t Client::LastLength(const Session& session) {
  const auto key = LengthKey(session);
  if (!key) return 0;
  const std::lock_guard lock(mutex_);
  const auto found = lengths_.find(*key);
  return found == lengths_.end() ? 0 : found->second + (found->second >> kLengthMarginShift);
}

void Client::RememberLength(const Session& session, size_t length) {
  auto key = LengthKey(session);
  if (!key) return;
  const std::lock_guard lock(mutex_);
  if (lengths_.size() >= kMostLengths && !lengths_.contains(*key)) lengths_.clear();
  lengths_.insert_or_assign(*std::move(key), length);
}

Result<std::shared_ptr<Multiplexer>> Client::Share(const Endpoint& endpoint) {
  const std::lock_guard lock(mutex_);
  std::erase_if(multiplexers_, [](const auto& multiplexer) { return multiplexer.expired(); });
  for (const auto& held : multiplexers_) {
    // Its requests hold it, and none takes it but under this lock.
    if (held.use_count() >= kRequestsPerMultiplexer) continue;
    if (auto multiplexer = held.lock(); multiplexer && multiplexer->endpoint() == endpoint) {
      return multiplexer;
    }
  }
  auto multiplexer = TRY(Multiplexer::Start(endpoint));
  multiplexers_.push_back(multiplexer);
  return multiplexer;
}

Result<Response> GetRequest(const Context& context, std::string_view url, size_t most,
                            const Query& query) {
  Endpoint endpoint{TRY(Explain("Get", Url::Parse(url)))};
  endpoint.proxy = ProxySettings::FromEnvironment().For(endpoint.server);

  url = url.substr(0, url.find('#'));
  std::string target(url.substr(std::min(url.find('?'), url.size())));
  if (const std::string more = query.Encode(); !more.empty()) {
    target += (target.empty() ? "?" : "&") + more;
  }
  Client client;
  auto stream = TRY(client.Open(context, endpoint,
                                {.target = target, .follow_redirects = true, .most_held = most}));
  return stream.ReadAll();
}

}  // namespace veltrane::http
