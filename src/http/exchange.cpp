#include "http/exchange.h"

#include <ctime>

#include <boost/beast/http/status.hpp>
#include <fmt/chrono.h>

#include "base/text.h"

namespace veltrane::http {
namespace {

// An unwanted body of up to this size is read and dropped, to keep the connection.
constexpr size_t kMostDiscarded = 256 * 1024;

std::string_view Phrase(int status) {
  return boost::beast::http::obsolete_reason(static_cast<boost::beast::http::status>(status));
}

std::string DateHeader() {
  const std::time_t now = std::time(nullptr);
  return fmt::format("Date: {:%a, %d %b %Y %H:%M:%S} GMT\r\n", fmt::gmtime(now));
}

}  // namespace

Exchange::Exchange(Socket& socket, RequestReader& reader, Request request, Context context)
    : socket_(socket),
      reader_(reader),
      request_(std::move(request)),
      context_(std::move(context)),
      reusable_(request_.version == 11 && reader.keep_alive()) {}

bool Exchange::AwaitsContinue() const {
  return !body_asked_ && !reader_.complete() && request_.version == 11 &&
         EqualsIgnoreCase(request_.headers.Get("Expect"), "100-continue");
}

Result<std::string> Exchange::ReadBody(size_t most) {
  if (AwaitsContinue() && !AnnouncesMoreThan(most))
    TRY(Transmit({"HTTP/1.1 100 Continue\r\n\r\n"}));
  body_asked_ = true;
  auto body = reader_.ReadBody(most);
  body_too_large_ = reader_.too_large();
  if (!body) reusable_ = false;
  return body;
}

bool Exchange::AnnouncesMoreThan(size_t most) const {
  return reader_.announced_length().value_or(0) > most;
}

std::string Exchange::BeginAnswer(State state, int status, const HeaderList& headers) {
  state_ = state;
  status_ = status;
  reusable_ = reusable_ && !AwaitsContinue() && reader_.ReadBody(kMostDiscarded);

  std::string head = fmt::format("HTTP/1.1 {} {}\r\n{}", status, Phrase(status), DateHeader());
  for (const auto& [name, value] : headers) {
    if (!reusable_ && name == "Connection") continue;
    head.append(name).append(": ").append(value).append("\r\n");
  }
  if (!reusable_) head += "Connection: close\r\n";
  return head;
}

Status Exchange::Transmit(std::span<const std::string_view> pieces) {
  auto sent = socket_.Send(pieces);
  if (!sent) reusable_ = false;
  return sent;
}

Status Exchange::Send(const Response& response) {
  std::string head = BeginAnswer(State::kSent, response.status, response.headers);
  const bool has_body = response.status != 204 && response.status != 304;
  const SplicedText& spliced = response.spliced_body;
  if (has_body) {
    head += fmt::format("Content-Length: {}\r\n", response.body.size() + spliced.size());
  }
  if (!has_body || request_.method == "HEAD") return Transmit({head, "\r\n"});
  if (spliced.empty()) return Transmit({head, "\r\n", response.body});
  std::vector<std::string_view> pieces = {head, "\r\n", response.body};
  pieces.insert(pieces.end(), spliced.pieces().begin(), spliced.pieces().end());
  return Transmit(pieces);
}

Status Exchange::BeginStream(const HeaderList& headers) {
  const std::string head = BeginAnswer(State::kStreaming, 200, headers);
  return Transmit({head, request_.version == 11 ? "Transfer-Encoding: chunked\r\n" : "", "\r\n"});
}

Status Exchange::Write(std::string_view piece) {
  if (piece.empty() || request_.version != 11) return Transmit({piece});
  return Transmit({fmt::format("{:x}\r\n", piece.size()), piece, "\r\n"});
}

TakenConnection Exchange::TakeConnection() {
  state_ = State::kTaken;
  reusable_ = false;
  return {std::move(socket_), reader_.TakeUnparsed()};
}

bool Exchange::Finish() {
  if (state_ == State::kUnanswered) return Send({}) && reusable_;
  if (state_ == State::kStreaming && request_.version == 11)
    return Transmit({"0\r\n\r\n"}) && reusable_;
  return reusable_;
}

}  // namespace veltrane::http
