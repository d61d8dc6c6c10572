#include "http/request_reader.h"

#include <algorithm>

#include <boost/beast/http/basic_parser.hpp>

#include "base/text.h"

namespace veltrane::http {
namespace {

namespace beast = boost::beast;

constexpr size_t kHeadLimit = 1 << 20;

// A body that grows by doubling leaves each smaller copy of itself behind, resident until the
// allocator gives it back: twice its size in all. So a body without an announced length takes room
// at once for as much as it may become, once it is past this size. Of that room only what is
// written becomes resident.
constexpr size_t kMostGrown = 64 << 10;

Status SetTarget(Request& request, std::string_view target) {
  // A client that takes the server for a proxy sends the whole URL.
  if (const size_t scheme = target.find("://");
      !target.starts_with('/') && scheme != std::string_view::npos) {
    target.remove_prefix(std::min(target.find_first_of("/?", scheme + 3), target.size()));
  } else if (!target.starts_with('/') && target != "*") {
    return Fail("malformed request target");
  }
  const size_t question = target.find('?');
  request.path = TRY(UnescapePath(target.substr(0, question)));
  if (request.path.empty()) request.path = "/";
  if (question != std::string_view::npos) request.raw_query = target.substr(question + 1);
  request.query = Query::Parse(request.raw_query);
  return {};
}

}  // namespace

// The library's own message type cannot hold a header of more than 64 KB, hence a parser of ours.
class RequestReader::Parser final : public beast::http::basic_parser<true> {
  using Text = beast::string_view;
  using Code = beast::error_code;

 public:
  Parser() {
    header_limit(kHeadLimit);
    body_limit(UINT64_MAX);
  }

  Request request;
  std::string target;
  std::string body;
  // The most that the body may hold.
  size_t most = 0;

 private:
  void on_request_impl(beast::http::verb, Text method, Text path, int version, Code&) override {
    request.method = method;
    request.version = version;
    target = path;
  }
  void on_field_impl(beast::http::field, Text name, Text value, Code&) override {
    if (!is_header_done()) request.headers.Add(name, value);
  }
  size_t on_body_impl(Text piece, Code&) override {
    const size_t size = body.size() + piece.size();
    if (size > body.capacity() && size > kMostGrown) body.reserve(std::max(most, size));
    body += piece;
    return piece.size();
  }
  size_t on_chunk_body_impl(uint64_t, Text piece, Code& code) override {
    return on_body_impl(piece, code);
  }
  void on_response_impl(int, Text, int, Code&) override {}
  void on_header_impl(Code&) override {}
  void on_body_init_impl(const boost::optional<uint64_t>&, Code&) override {}
  void on_chunk_header_impl(uint64_t, Text, Code&) override {}
  void on_finish_impl(Code&) override {}
};

RequestReader::RequestReader(const Socket& socket) : socket_(socket) {}

RequestReader::~RequestReader() = default;

Result<bool> RequestReader::Advance() {
  for (;;) {
    if (!unparsed_.empty()) {
      beast::error_code code;
      const size_t used = parser_->put(boost::asio::buffer(unparsed_), code);
      unparsed_.erase(0, used);
      if (!code) return true;
      if (code == beast::http::error::body_limit) too_large_ = true;
      if (code != beast::http::error::need_more) return Fail("malformed HTTP: {}", code.message());
      // The library sets no limit on the line that opens a chunk.
      if (unparsed_.size() > kHeadLimit) return Fail("malformed HTTP: line too long");
    }
    // Most requests are a small head and nothing else, and an idle connection should stay small.
    const size_t kept = unparsed_.size();
    unparsed_.resize(kept + (parser_->got_some() ? 64 * 1024 : 2048));
    const size_t count = socket_.Receive(std::span(unparsed_).subspan(kept)).value_or(0);
    unparsed_.resize(kept + count);
    if (count == 0) return false;
  }
}

Result<std::optional<Request>> RequestReader::ReadHead() {
  parser_ = std::make_unique<Parser>();
  while (!parser_->is_header_done()) {
    if (!TRY(Advance())) return std::nullopt;
  }
  Request request = std::move(parser_->request);
  // With any other coding, a proxy in front might see the body end elsewhere than we do.
  const std::string_view coding = request.headers.Get("Transfer-Encoding");
  if (!coding.empty() && !EqualsIgnoreCase(coding, "chunked")) {
    return Fail("malformed HTTP: unsupported transfer encoding");
  }
  TRY(SetTarget(request, parser_->target));
  return request;
}

std::optional<uint64_t> RequestReader::announced_length() const {
  const auto length = parser_->content_length();
  return length ? std::optional(*length) : std::nullopt;
}

Result<std::string> RequestReader::ReadBody(size_t most) {
  too_large_ = announced_length().value_or(0) > most;
  // A chunk that would take a chunked body past the limit is refused before its bytes are read.
  parser_->body_limit(most);
  parser_->most = most;
  // Held once, in room of its own length.
  if (const auto left = parser_->content_length_remaining(); left && !too_large_)
    parser_->body.reserve(parser_->body.size() + *left);
  Status read;
  while (read && !too_large_ && !complete()) {
    const auto advanced = Advance();
    if (!advanced) read = std::unexpected(advanced.error());
    if (advanced && !*advanced) read = Fail("unexpected end of the request body");
  }
  if (too_large_) read = Fail("request body larger than {} bytes", most);
  std::string body = std::exchange(parser_->body, {});
  if (!read) return std::unexpected(read.error());
  return body;
}

bool RequestReader::complete() const { return parser_->is_done(); }

bool RequestReader::keep_alive() const { return parser_->keep_alive(); }

}  // namespace veltrane::http
