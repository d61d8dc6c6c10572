/*
 * Sends the raw text of a request through a Gateway over a socket pair and checks the text that
 * comes back. The PanicGuard tests use handlers that throw, before and after an answer has begun.
 * The RouteRecords tests use one shared set of routes, whose handlers echo the query and body they
 * were given, to show when binding happens and what a failure answers.
 */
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

// What a gateway with these routes answers to `request`.
std::string Answer(RouteTable table, std::string_view request) {
  Services services({});
  const Gateway gateway(services, std::move(table));

  std::array<int, 2> ends{};
  socketpair(AF_UNIX, SOCK_STREAM, 0, ends.data());
  const http::Socket client{Descriptor(ends[0])};
  Must(client.Send({request}));
  // The connection is served below on this same thread, so the whole request must lie in the
  // socket before that. Closing the sending side shows the server that no second request follows;
  // otherwise it could wait for one while nobody is left to send it.
  client.FinishSending();
  http::ServeConnection(http::Socket(Descriptor(ends[1])),
                        [&](http::Exchange& exchange) { gateway.Handle(exchange); });
  std::string answer(4096, '\0');
  // A single Receive takes what the server has left in the socket, up to the 4096 bytes of the
  // buffer, so an answer checked here has to be shorter than that.
  answer.resize(Must(client.Receive(answer)));
  return answer;
}

std::string Answer(const std::function<Reply(Call&)>& handler, std::string_view request) {
  RouteTable table;
  // The table's path has no "/api", while the requests ask for "/api/panic".
  table.Get("/panic", handler, {});
  return Answer(std::move(table), request);
}

TEST(PanicGuard, AnswersAnEmpty500AndReportsWithoutSecrets) {
  testing::internal::CaptureStderr();
  // "%74oken" is "token" with its first letter percent-encoded, so its value must be hidden by the
  // decoded name. The query and the headers share one secret word, which lets a single Not cover
  // them all, while Accept shows that an ordinary header is still logged. The line break in the
  // message must come out escaped, or the thrown text could start a log line of its own.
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
        // Once the stream has begun, its 200 is on the way and a 500 can't replace it. The int
        // thrown next is no std::exception, so the guard has to catch more than that type.
        Must(call.exchange().BeginStream({}));
        throw 1;
      },
      "GET /api/panic HTTP/1.1\r\n\r\n");
  testing::internal::GetCapturedStderr();
  EXPECT_THAT(answer, AllOf(StartsWith("HTTP/1.1 200"), Not(HasSubstr("500"))));
}

struct Named {
  std::string name;

  static constexpr auto kRecord = Record("Named", Field(&Named::name, "Name", "name").Required());
};

// Routes that answer with what they were given.
RouteTable RecordRoutes(bool& deferred_ran) {
  RouteTable table;
  table.Post("/named",
             [](Call&, const QueryParams& query, const Body<Named>& body) -> Reply {
               return Json(json::value(query.context + "/" + body.name));
             },
             {});
  const auto context = [](Call&, const QueryParams& query) -> Reply {
    return Json(json::value(query.context));
  };
  table.Get("/refusing", context, {});
  table.Get("/skipping", context, {}).SkipBadPairs();
  table.Get("/deferred",
            [&deferred_ran](Call&, Deferred<QueryParams> later) -> Reply {
              // Set before Bind, so that a test can tell a handler that ran and then failed to
              // bind from one that never ran. The flag is held by reference and must outlive the
              // table.
              deferred_ran = true;
              return Json(json::value(TRY(later.Bind()).context));
            },
            {});
  return table;
}

std::string Post(std::string_view target, std::string_view body) {
  return fmt::format("POST {} HTTP/1.1\r\nContent-Length: {}\r\n\r\n{}", target, body.size(), body);
}

TEST(RouteRecords, AreBoundQueryFirstBeforeTheHandlerRuns) {
  const std::string kNoContext =
      R"(Key: 'QueryParams.Context' Error:Field validation for 'Context' failed on the 'required' tag)";
  // The second case is wrong twice, with no context and a body that is no object, and its answer
  // names the context: the query is bound first. "%zz" is no valid percent escape, so it fails the
  // request on the plain route, while the route with SkipBadPairs drops it and still reads "c".
  const struct {
    std::string request;
    std::string answer;
  } cases[] = {
      {Post("/api/named?context=c", R"({"name": "n"})"), R"("c/n")"},
      {Post("/api/named", "[]"), kNoContext},
      {Post("/api/named?context=c", "{}"),
       R"(Key: 'Named.Name' Error:Field validation for 'Name' failed on the 'required' tag)"},
      {"GET /api/refusing?context=c&%zz HTTP/1.1\r\n\r\n", R"("reason":"model validation error")"},
      {"GET /api/skipping?context=c&%zz HTTP/1.1\r\n\r\n", R"("c")"},
  };
  for (const auto& [request, answer] : cases) {
    bool deferred_ran = false;
    testing::internal::CaptureStderr();
    EXPECT_THAT(Answer(RecordRoutes(deferred_ran), request), HasSubstr(answer)) << request;
    testing::internal::GetCapturedStderr();
  }
}

TEST(RouteRecords, ADeferredOneIsBoundWhenTheHandlerAsks) {
  bool deferred_ran = false;
  testing::internal::CaptureStderr();
  const auto answer = Answer(RecordRoutes(deferred_ran), "GET /api/deferred HTTP/1.1\r\n\r\n");
  testing::internal::GetCapturedStderr();
  EXPECT_TRUE(deferred_ran);
  EXPECT_THAT(answer, AllOf(StartsWith("HTTP/1.1 400"), HasSubstr("'QueryParams.Context'")));
}

}  // namespace
}  // namespace veltrane::api
