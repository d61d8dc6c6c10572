/*
 * Fetches a fixed body over a real loopback connection and checks the limit on how much of an
 * answer is held. Server answers on its own thread while the test thread opens a stream and reads
 * it to the end. The same limits are run with and without multiplexing, with a new server and
 * client for each case.
 */
#include "http/client/client.h"

#include <thread>

#include "http/server.h"
#include "results.h"

namespace veltrane::http {
namespace {

constexpr size_t kBodyBytes = 3000;

// Answers every request of one connection with a body of kBodyBytes, on a thread of its own.
class Server {
 public:
  // Port 0 lets the system pick a free port, which endpoint() reads back. Only one connection is
  // accepted, so a Server cannot be reused for a second client.
  Server()
      : listener_(Must(Listener::Open("127.0.0.1:0"))), thread_([this] {
          auto socket = listener_.Accept(Context());
          if (!socket) return;
          ServeConnection(*std::move(socket), [](Exchange& exchange) {
            static_cast<void>(exchange.Send(TextResponse(200, std::string(kBodyBytes, 'x'))));
          });
        }) {}

  Endpoint endpoint() const {
    return {.server = {
                .scheme = "http", .host = "127.0.0.1", .port = std::to_string(listener_.Port())}};
  }

 private:
  // Must stay above thread_: the thread uses the listener from its start, and members are
  // destroyed in reverse, so the thread is joined before the listener goes.
  Listener listener_;
  std::jthread thread_;
};

TEST(ClientTest, EachDriverFailsAnAnswerLargerThanTheRequestHolds) {
  struct Case {
    bool multiplexed;
    size_t most_held;
    std::string_view outcome;
  };
  // The limit is inclusive: 3000 bytes fit in 3000 and fail in 2999.
  const Case cases[] = {
      {false, kBodyBytes, "no error"},
      {false, kBodyBytes - 1, "answer larger than 2999 bytes"},
      {true, kBodyBytes, "no error"},
      {true, kBodyBytes - 1, "answer larger than 2999 bytes"},
  };
  for (const auto& [multiplexed, most_held, outcome] : cases) {
    // Declared first so that the stream and the client are gone before its destructor waits for
    // the serving thread.
    const Server server;
    Client client;
    auto stream = Must(client.Open(Context(), server.endpoint(),
                                   {.most_held = most_held, .multiplexed = multiplexed}));
    const auto answer = stream.ReadAll();
    EXPECT_THAT(ErrorOf(answer), ::testing::HasSubstr(outcome)) << multiplexed << " " << most_held;
    if (answer) {
      EXPECT_EQ(answer->body.size(), kBodyBytes);
    }
  }
}

}  // namespace
}  // namespace veltrane::http
