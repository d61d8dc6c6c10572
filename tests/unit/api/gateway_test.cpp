#include "api/gateway.h"

#include <sys/socket.h>

#include <array>

#include "http/server.h"
#include "results.h"

namespace veltrane::api {
namespace {

using testing::AllOf;
using testing::EndsWith;
using testing::HasSubstr;
using testing::Not;
using testing::StartsWith;

// What a gateway with this one handler answers to `request`.
std::string Answer(const Handler& handler, std::string_view request) {
  Services services({});
  RouteTable table;
  table.Get("/panic", handler, {});
  const Gateway gateway(services, std::move(table), Reach::kLoopback);

  std::array<int, 2> ends{};
  socketpair(AF_UNIX, SOCK_STREAM, 0, ends.data());
  const http::Socket client{Descriptor(ends[0])};
  Must(client.Send({request}));
  client.FinishSending();
  http::ServeConnection(http::Socket(Descriptor(ends[1])),
                        [&](http::Exchange& exchange) { gateway.Handle(exchange); });
  std::string answer(4096, '\0');
  answer.resize(Must(client.Receive(answer)));
  return answer;
}

TEST(PanicGuard, AnswersAnEmpty500AndReportsWithoutSecrets) {
  testing::internal::CaptureStderr();
  const auto answer =
      Answer([](Call&) -> Reply { throw std::runtime_error("boom\nforged"); },
             "GET /api/panic?%74oken=s3cret&a=b HTTP/1.1\r\nx-token: s3cret\r\nCookie: s3cret\r\n"
             "Authorization: s3cret\r\nX-Pomerium-Jwt-Assertion: s3cret\r\nAccept: all\r\n\r\n");
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_THAT(answer, AllOf(StartsWith("HTTP/1.1 500"), EndsWith("Content-Length: 0\r\n\r\n")));
  EXPECT_THAT(log,
              AllOf(HasSubstr("boom\\nforged"), HasSubstr("Accept: \"all\""), HasSubstr("\n  0x"),
                    HasSubstr("statusCode=500"), Not(HasSubstr("s3cret"))));
}

TEST(PanicGuard, KeepsAnAnswerThatHasBegun) {
  testing::internal::CaptureStderr();
  const auto answer = Answer(
      [](Call& call) -> Reply {
        Must(call.exchange().BeginStream({}));
        throw 1;
      },
      "GET /api/panic HTTP/1.1\r\n\r\n");
  testing::internal::GetCapturedStderr();
  EXPECT_THAT(answer, AllOf(StartsWith("HTTP/1.1 200"), Not(HasSubstr("500"))));
}

}  // namespace
}  // namespace veltrane::api
