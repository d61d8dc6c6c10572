// One request and its answer, on the server's side.
#pragma once

#include "base/context.h"
#include "http/request_reader.h"

namespace veltrane::http {

// A connection that has left HTTP behind, with the bytes that had already arrived on it.
struct TakenConnection {
  Socket socket;
  std::string received;
};

// Belongs to the connection's thread. It is answered once, in one of three ways: Send,
// BeginStream or TakeConnection.
class Exchange {
 public:
  // `socket` and `reader` must outlive the exchange; `context` ends when the client hangs up.
  Exchange(Socket& socket, RequestReader& reader, Request request, Context context);

  Request& request() { return request_; }
  const Request& request() const { return request_; }

  // Ends when the client hangs up. Not to be used once the request is over.
  const Context& context() const { return context_; }

  bool IsPeerLoopback() const { return socket_.IsPeerLoopback(); }
  bool IsLocalLoopback() const { return socket_.IsLocalLoopback(); }

  // The whole body, which fails when it is larger than `most` bytes: at once if the request
  // announces so, and otherwise as soon as the bytes read pass it. A client that waits for
  // "100 Continue" is sent it now, unless its body is refused at once.
  Result<std::string> ReadBody(size_t most);

  // Whether the request announces a body of more than `most` bytes.
  bool AnnouncesMoreThan(size_t most) const;
  // Whether ReadBody failed for a body larger than it allowed.
  bool body_too_large() const { return body_too_large_; }

  Status Send(const Response& response);

  // Answers 200 with a body that follows in pieces. Each piece leaves at once.
  Status BeginStream(const HeaderList& headers);
  Status Write(std::string_view piece);

  // Hands the connection to the caller, who writes the answer and may keep it beyond the request.
  // context() is void once that socket is closed.
  TakenConnection TakeConnection();

  bool answered() const { return state_ != State::kUnanswered; }
  // The status that was sent; 200 for a connection that was taken.
  int status() const { return status_; }

  // For the server: completes the answer, and tells whether the connection can serve another.
  bool Finish();

 private:
  enum class State { kUnanswered, kSent, kStreaming, kTaken };

  bool AwaitsContinue() const;
  // Settles what becomes of the connection, and returns the head without its closing blank line.
  std::string BeginAnswer(State state, int status, const HeaderList& headers);
  Status Transmit(std::span<const std::string_view> pieces);
  Status Transmit(std::initializer_list<std::string_view> pieces) {
    return Transmit(std::span(pieces.begin(), pieces.size()));
  }

  Socket& socket_;
  RequestReader& reader_;
  Request request_;
  Context context_;
  State state_ = State::kUnanswered;
  int status_ = 200;
  bool body_asked_ = false;
  bool body_too_large_ = false;
  bool reusable_;
};

}  // namespace veltrane::http
