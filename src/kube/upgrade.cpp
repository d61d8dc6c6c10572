// The upgrade of a request to a protocol of its own, as SPDY is reached.
#include <poll.h>

#include <algorithm>
#include <array>

#include "base/text.h"
#include "http/client/client.h"
#include "kube/client.h"
#include "kube/refusal.h"

namespace veltrane::kube {
namespace {

// The head of an answer is a few hundred bytes; a refusal's body a small Status.
constexpr size_t kMostHeadBytes = 64 * 1024;
constexpr size_t kMostBodyBytes = 1 << 20;

bool IsControl(unsigned char c) { return (c < 0x20 && c != '\t') || c == 0x7f; }

Result<std::string> RequestHead(const http::Endpoint& endpoint,
                                const http::ClientRequest& request) {
  std::string head = fmt::format("{} {}{} HTTP/1.1\r\nHost: {}\r\n", request.method,
                                 endpoint.server.path, request.target, endpoint.server.Authority());
  if (const std::string& agent = http::UserAgent(); !agent.empty()) {
    head += fmt::format("User-Agent: {}\r\n", agent);
  }
  for (const auto& [name, value] : request.headers) {
    // A line break in a value from outside would add headers of its own.
    if (std::ranges::any_of(name, IsControl) || std::ranges::any_of(value, IsControl)) {
      return Fail("invalid header field value for {}", Quote(name));
    }
    head += fmt::format("{}: {}\r\n", name, value);
  }
  head += fmt::format("Content-Length: {}\r\n\r\n", request.body.size());
  return head + request.body;
}

Status SendAll(const Context& context, http::RawConnection& connection, std::string_view bytes) {
  while (!bytes.empty()) {
    const size_t sent = TRY(connection.Send(bytes));
    if (sent == 0) TRY(context.Wait(connection.socket(), POLLOUT));
    bytes.remove_prefix(sent);
  }
  return {};
}

// Appends what has arrived; false at the end of the connection.
Result<bool> ReceiveSome(const Context& context, http::RawConnection& connection,
                         std::string& into) {
  std::array<char, 16 * 1024> chunk{};
  for (;;) {
    const auto received = TRY(connection.Receive(chunk));
    if (!received) {
      TRY(context.Wait(connection.socket(), POLLIN));
      continue;
    }
    into.append(chunk.data(), *received);
    return *received > 0;
  }
}

struct Answer {
  http::Response response;
  std::string early;
};

Result<Answer> ReadAnswer(const Context& context, http::RawConnection& connection) {
  std::string bytes;
  size_t end = 0;
  while ((end = bytes.find("\r\n\r\n")) == std::string::npos) {
    if (bytes.size() > kMostHeadBytes) return Fail("the answer's head is too large");
    if (!TRY(ReceiveSome(context, connection, bytes))) {
      return Fail("connection closed before an answer");
    }
  }
  Answer answer;
  const std::string_view head = std::string_view(bytes).substr(0, end);
  bool first = true;
  for (const std::string& raw : Split(head, '\n')) {
    const std::string_view line = Trim(raw);
    if (first) {
      first = false;
      if (!line.starts_with("HTTP/1.") || line.size() < 12) return Fail("malformed answer");
      answer.response.status = static_cast<int>(ParseInt(line.substr(9, 3)).value_or(0));
    } else if (const size_t colon = line.find(':'); colon != std::string_view::npos) {
      answer.response.headers.Add(Trim(line.substr(0, colon)), Trim(line.substr(colon + 1)));
    }
  }
  std::string rest = bytes.substr(end + 4);
  if (answer.response.status == 101) {
    answer.early = std::move(rest);
    return answer;
  }
  // A refusal: its body is read by its length, or to the end.
  const auto length = ParseInt(answer.response.headers.Get("Content-Length"));
  const size_t wanted =
      length ? std::min<size_t>(std::max<int64_t>(*length, 0), kMostBodyBytes) : kMostBodyBytes;
  while (rest.size() < wanted && TRY(ReceiveSome(context, connection, rest))) {
  }
  rest.resize(std::min(rest.size(), wanted));
  answer.response.body = std::move(rest);
  return answer;
}

}  // namespace

Result<Upgraded> Client::Upgrade(const Context& context, const Request& request,
                                 std::string_view upgrade,
                                 std::span<const std::string_view> protocols) const {
  auto outgoing = TRY(request.Build());
  const auto authorized = TRY(Authorize(context, outgoing));
  outgoing.headers.Add("Connection", "Upgrade");
  outgoing.headers.Add("Upgrade", upgrade);
  for (const std::string_view protocol : protocols) {
    outgoing.headers.Add("X-Stream-Protocol-Version", protocol);
  }
  const std::string head = TRY(RequestHead(authorized.endpoint, outgoing));
  auto connection = TRY(http::RawConnection::Open(context, authorized.endpoint));
  const auto failure = [&](const Error& error) {
    return Fail("{} {}: {}", "Post", Quote(authorized.endpoint.server.Text() + outgoing.target),
                error.message);
  };
  if (auto sent = SendAll(context, connection, head); !sent) return failure(sent.error());
  auto answer = ReadAnswer(context, connection);
  if (!answer) return failure(answer.error());
  if (answer->response.status != 101) {
    if (answer->response.status == 401 && authorized.credential)
      transport_->exec_credentials_.Reject(*config_, authorized.credential);
    return Propagate(Refusal(answer->response, request.Describe()));
  }
  std::string protocol(answer->response.headers.Get("X-Stream-Protocol-Version"));
  return Upgraded{std::move(connection), std::move(protocol), std::move(answer->early)};
}

}  // namespace veltrane::kube
