/*
 * Plays a browser against the real server code over a loopback connection. The server's thread
 * accepts one connection, upgrades it and runs the test's session with the outcome, while the
 * test's own thread reads and writes raw frames through the peer. What the session saw comes back
 * through promises. After the handshake a test has to read the answer's head before any frame,
 * because both come out of the same buffer.
 */
#include "http/websocket.h"

#include <netinet/in.h>
#include <sys/socket.h>

#include <atomic>
#include <functional>
#include <future>
#include <thread>

#include "http/server.h"
#include "results.h"

namespace veltrane::http {
namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;

// Upgrade is the second entry of the Connection list, so the whole list has to be searched. The
// Sec-WebSocket-Accept that a test below expects is derived from this key; change them together.
constexpr std::string_view kHandshake =
    "GET /ws HTTP/1.1\r\nHost: x\r\nConnection: keep-alive, Upgrade\r\nUpgrade: websocket\r\n"
    "Sec-WebSocket-Version: 13\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
    "Origin: https://elsewhere.example\r\n\r\n";

// The values are those of the protocol. Control frames start at kClose, which ReceiveData relies
// on to tell them from data.
enum Opcode : uint8_t {
  kContinuation = 0,
  kText = 1,
  kBinary = 2,
  kClose = 8,
  kPing = 9,
  kPong = 10
};

struct Frame {
  bool fin;
  uint8_t opcode;
  std::string payload;
};

// A browser, frame by frame. Every wait gives up after a while, so that a fault fails the test.
class Peer {
 public:
  explicit Peer(int port) : socket_(::socket(AF_INET, SOCK_STREAM, 0)) {
    const sockaddr_in address{.sin_family = AF_INET,
                              .sin_port = htons(static_cast<uint16_t>(port)),
                              .sin_addr = {htonl(INADDR_LOOPBACK)}};
    const timeval patience{.tv_sec = 20, .tv_usec = 0};
    // When the time is up, recv returns -1 and Fill turns that into an exception.
    setsockopt(socket_.get(), SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
    if (connect(socket_.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
      throw std::runtime_error("cannot connect");
  }

  void Write(std::string_view bytes) {
    // Without MSG_NOSIGNAL, writing to a connection that the server has closed would kill the test
    // process with SIGPIPE. A partial send counts as a failure.
    if (send(socket_.get(), bytes.data(), bytes.size(), MSG_NOSIGNAL) !=
        static_cast<ssize_t>(bytes.size()))
      throw std::runtime_error("cannot send");
  }

  // Frames from a client are masked, unless `masked` says otherwise.
  void Send(uint8_t opcode, std::string_view payload, bool fin = true, bool masked = true) {
    // The first byte holds the end mark and the opcode, the second the mask bit and the length.
    // Sending the text "a" gives 0x81 0x81, the mask 12 34 56 78, and then 0x73, which is 0x61 ^
    // 0x12.
    std::string frame{static_cast<char>((fin ? 0x80 : 0) | opcode)};
    const char mask_bit = masked ? '\x80' : '\0';
    if (payload.size() < 126) {
      frame += static_cast<char>(mask_bit | static_cast<char>(payload.size()));
    } else {
      frame += static_cast<char>(mask_bit | 127);
      for (int shift = 56; shift >= 0; shift -= 8)
        frame += static_cast<char>((payload.size() >> shift) & 0xff);
    }
    constexpr std::string_view kMask = "\x12\x34\x56\x78";
    if (masked) frame += kMask;
    for (size_t i = 0; i < payload.size(); ++i)
      frame += masked ? static_cast<char>(payload[i] ^ kMask[i % 4]) : payload[i];
    Write(frame);
  }

  // The head of the answer, without its blank line.
  std::string ReadHead() {
    while (!buffer_.contains("\r\n\r\n")) Fill();
    const size_t end = buffer_.find("\r\n\r\n");
    std::string head = buffer_.substr(0, end);
    // Frames may arrive in the same read as the head, so what follows the blank line stays in the
    // buffer for Receive.
    buffer_.erase(0, end + 4);
    return head;
  }

  // A whole answer, which has a Content-Length.
  std::string ReadAnswer() {
    // The blank line is put back so that a search for a header with its line ends also finds the
    // last header.
    std::string answer = ReadHead() + "\r\n\r\n";
    const size_t at = answer.find("Content-Length: ");
    if (at == std::string::npos) throw std::runtime_error("no Content-Length");
    // The name with its colon and space is 16 characters long, and stoul stops at the carriage
    // return.
    const size_t size = std::stoul(answer.substr(at + 16));
    while (buffer_.size() < size) {
      if (!Fill()) throw std::runtime_error("the body ended early");
    }
    // Takes the whole buffer, not just the announced size, so surplus bytes that were already read
    // show up in the answer.
    return answer + std::exchange(buffer_, {});
  }

  Frame Receive() {
    // One recv may bring part of a frame or several frames. This takes exactly the bytes asked
    // for, reading more only when the buffer is short, and leaves the rest for the next call.
    const auto take = [&](size_t count) {
      while (buffer_.size() < count) {
        if (!Fill()) throw std::runtime_error("the connection ended inside a frame");
      }
      std::string bytes = buffer_.substr(0, count);
      buffer_.erase(0, count);
      return bytes;
    };
    const std::string start = take(2);
    if ((start[1] & 0x80) != 0) throw std::runtime_error("a server's frame is masked");
    uint64_t size = start[1] & 0x7f;
    // A length of 126 announces two more bytes of length and 127 announces eight, the highest byte
    // first: 0x01 0x00 means 256. A message of 65536 bytes, as in the last test, no longer fits
    // into two.
    if (size >= 126) {
      const std::string extended = take(size == 126 ? 2 : 8);
      size = 0;
      // Where char is signed, a byte from 0x80 up would set all the higher bits without the cast.
      for (const char byte : extended) size = size << 8 | uint8_t(byte);
    }
    return {(start[0] & 0x80) != 0, static_cast<uint8_t>(start[0] & 0x0f), take(size)};
  }

  // The next data frame, after the control frames before it.
  Frame ReceiveData(std::vector<Frame>* controls = nullptr) {
    for (;;) {
      Frame frame = Receive();
      if (frame.opcode < kClose) return frame;
      if (controls) controls->push_back(std::move(frame));
    }
  }

  // Drops the connection without a close frame, as a peer that vanishes does.
  void Close() { socket_.Close(); }

 private:
  // Appends what the next recv brings. False means that the server has ended the connection; an
  // error, the timeout among them, throws.
  bool Fill() {
    std::array<char, 64 * 1024> chunk;
    const ssize_t count = recv(socket_.get(), chunk.data(), chunk.size(), 0);
    if (count < 0) throw std::runtime_error("the server said nothing in time");
    buffer_.append(chunk.data(), count);
    return count > 0;
  }

  Descriptor socket_;
  std::string buffer_;
};

std::string ClosePayload(uint16_t code) {
  // The code goes out with its high byte first: 1001 is 0x03e9, so the bytes are 03 e9.
  return {static_cast<char>(code >> 8), static_cast<char>(code & 0xff)};
}

// Serves one connection on a thread of its own, and gives its WebSocket to `session`.
class Server {
 public:
  explicit Server(std::function<void(Result<Conn>)> session)
      : listener_(Must(Listener::Open("127.0.0.1:0"))),
        thread_([this, session = std::move(session)] {
          auto socket = listener_.Accept(Context());
          // If accepting fails, the session is never called and its promise stays unset.
          if (!socket) return;
          // The session runs inside the handler, so the exchange lives until the session returns.
          // A refused handshake reaches the session too, as the error in its result.
          ServeConnection(*std::move(socket),
                          [&](Exchange& exchange) { session(UpgradeConnection(exchange)); });
        }) {}

  Peer Connect(std::string_view head = kHandshake) {
    // The kernel queues the connection, so this works even before the server's thread has reached
    // Accept.
    Peer peer(listener_.Port());
    peer.Write(head);
    return peer;
  }

 private:
  Listener listener_;
  // Declared last, so destroyed first: its destructor joins the thread, which still uses the
  // listener. Whatever a session captures by reference must therefore be declared before the
  // Server.
  std::jthread thread_;
};

TEST(WebSocketTest, RefusesWhatIsNoHandshake) {
  struct Case {
    std::string_view head;
    std::string_view status;
    std::string_view error;
  };
  // The headers are checked in the order Connection, Upgrade, version, key, and each GET case gets
  // one step further. The POST lacks the Connection header as well, yet its error is about the
  // method.
  const Case cases[] = {
      {"GET /ws HTTP/1.1\r\nHost: x\r\n\r\n", "400 Bad Request", "\"Connection\""},
      {"GET /ws HTTP/1.1\r\nConnection: Upgrade\r\nUpgrade: h2c\r\n\r\n", "400 Bad Request",
       "\"Upgrade\""},
      {"GET /ws HTTP/1.1\r\nConnection: Upgrade\r\nUpgrade: websocket\r\n"
       "Sec-WebSocket-Version: 8\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n\r\n",
       "400 Bad Request", "\"Sec-Websocket-Version\""},
      {"GET /ws HTTP/1.1\r\nConnection: Upgrade\r\nUpgrade: websocket\r\n"
       "Sec-WebSocket-Version: 13\r\nSec-WebSocket-Key: c2hvcnQ=\r\n\r\n",
       "400 Bad Request", "\"Sec-Websocket-Key\""},
      {"POST /ws HTTP/1.1\r\nContent-Length: 0\r\n\r\n", "405 Method Not Allowed", "not GET"},
  };
  for (const auto& [head, status, error] : cases) {
    std::promise<std::string> refusal;
    Server server([&](Result<Conn> conn) { refusal.set_value(ErrorOf(conn)); });
    Peer peer = server.Connect(head);
    const std::string answer = peer.ReadAnswer();
    EXPECT_THAT(answer, HasSubstr(fmt::format("HTTP/1.1 {}\r\n", status))) << head;
    EXPECT_THAT(answer, HasSubstr("\r\nSec-Websocket-Version: 13\r\n")) << head;
    // The body ends with the status without its number: substr(4) cuts "400 Bad Request" to "Bad
    // Request".
    EXPECT_TRUE(answer.ends_with(status.substr(4))) << answer;
    EXPECT_THAT(refusal.get_future().get(), HasSubstr(error)) << head;
  }
}

TEST(WebSocketTest, HandsOverFragmentedMessagesThroughSmallReadsAndAnswersPings) {
  std::promise<std::vector<std::string>> reads;
  Server server([&](Result<Conn> upgraded) {
    const Conn conn = Must(std::move(upgraded));
    std::vector<std::string> seen;
    for (;;) {
      std::array<char, 4> buffer;
      const auto [count, status] = conn.Read(buffer);
      // The bytes are kept before the status is looked at, because the read that fails delivers a
      // byte as well.
      seen.emplace_back(buffer.data(), count);
      if (!status) {
        seen.push_back(status.error().message);
        break;
      }
    }
    reads.set_value(seen);
  });
  Peer peer = server.Connect();
  EXPECT_THAT(peer.ReadHead(), HasSubstr("\r\nSec-WebSocket-Accept: s3pPLMBiTxaQ9kYGzzhZRbK+xOo="));

  peer.Send(kText, "hello ", false);
  // A control frame may come between the fragments of a message and must not disturb it.
  peer.Send(kPing, "are you there");
  peer.Send(kContinuation, "wo", false);
  peer.Send(kContinuation, "rld", true);
  peer.Send(kText, "");
  peer.Send(kBinary, "\x01\x02");
  peer.Send(kText, "ok");
  EXPECT_EQ(peer.Receive().payload, "are you there");
  peer.Send(kClose, ClosePayload(1001) + "bye");
  const Frame reply = peer.Receive();
  EXPECT_EQ(reply.opcode, kClose);
  // A reason may follow the code, so only the first two bytes are compared.
  EXPECT_EQ(reply.payload.substr(0, 2), ClosePayload(1001));

  // The second read, "o wo", spans two fragments, but no read runs on into the next message: "rld"
  // comes alone, and the empty text gives an empty read. The binary message is read as the single
  // byte 0x04, and so is the end of the connection.
  const std::vector<std::string> expected = {
      "hell", "o wo", "rld",  "",
      "\x04", "ok",   "\x04", "websocket: closed by the peer with the code 1001"};
  EXPECT_EQ(reads.get_future().get(), expected);
}

TEST(WebSocketTest, EndsTheConnectionOnBrokenFrames) {
  struct Case {
    std::string_view what;
    std::function<void(Peer&)> send;
    uint16_t code;
  };
  const Case cases[] = {
      {"an unmasked frame", [](Peer& peer) { peer.Send(kText, "a", true, false); }, 1002},
      {"text that is no UTF-8", [](Peer& peer) { peer.Send(kText, "a\xff"); }, 1007},
      {"a continuation without a start", [](Peer& peer) { peer.Send(kContinuation, "a"); }, 1002},
      {"a message that is too long",
       [](Peer& peer) {
         // Announces one byte more than the limit but sends only 1000, so the server has to refuse
         // by the length alone instead of waiting for the rest.
         std::string head = "\x82\xff";
         for (int shift = 56; shift >= 0; shift -= 8)
           head += static_cast<char>(((Conn::kMostReceived + 1) >> shift) & 0xff);
         peer.Write(head + "\x12\x34\x56\x78" + std::string(1000, 'a'));
       },
       1009},
  };
  for (const auto& [what, send, code] : cases) {
    std::promise<std::string> ended;
    Server server(
        [&](Result<Conn> conn) { ended.set_value(ErrorOf(Must(std::move(conn)).Receive())); });
    Peer peer = server.Connect();
    peer.ReadHead();
    send(peer);
    const Frame close = peer.Receive();
    EXPECT_EQ(close.opcode, kClose) << what;
    EXPECT_EQ(close.payload.substr(0, 2), ClosePayload(code)) << what;
    // Answers the server's close, which completes the closing handshake.
    peer.Send(kClose, close.payload.substr(0, 2));
    EXPECT_THAT(ended.get_future().get(), HasSubstr("websocket")) << what;
  }
}

// Several senders flood the peer while it pings: every message arrives whole and in its sender's
// order, and each pong comes between two messages.
TEST(WebSocketTest, AnswersPingsDuringAFloodOfMessages) {
  constexpr int kSenders = 4;
  constexpr int kMessages = 300;
  Server server([&](Result<Conn> upgraded) {
    const Conn conn = Must(std::move(upgraded));
    std::vector<std::jthread> senders;
    for (int sender = 0; sender < kSenders; ++sender) {
      // Each thread has its own copy of the Conn, and all the copies send on the one connection.
      senders.emplace_back([conn, sender] {
        for (int n = 0; n < kMessages; ++n) {
          if (!conn.Send(fmt::format("{} {} {}", sender, n, std::string(20000, 'x')))) return;
        }
      });
    }
    // The peer sends nothing but pings, so this loop lasts until the connection ends.
    while (conn.Receive()) {
    }
    // Has to come before the session returns: the vector then joins its threads, and a sender
    // still stuck in Send would hold that up.
    conn.Shutdown();
  });
  Peer peer = server.Connect();
  peer.ReadHead();

  std::array<int, kSenders> next{};
  std::vector<Frame> pongs;
  for (int received = 0; received < kSenders * kMessages; ++received) {
    if (received % 50 == 0) peer.Send(kPing, std::to_string(received));
    const Frame frame = peer.ReceiveData(&pongs);
    // A message that was split, or mixed with another sender's, would fail here or at the length
    // below.
    ASSERT_TRUE(frame.fin);
    ASSERT_EQ(frame.opcode, kText);
    int sender = 0;
    int n = 0;
    ASSERT_EQ(std::sscanf(frame.payload.c_str(), "%d %d", &sender, &n), 2);
    ASSERT_EQ(frame.payload.size(), fmt::format("{} {} ", sender, n).size() + 20000);
    // Each sender's numbers must count up from 0 without a gap. An unknown sender makes at()
    // throw.
    ASSERT_EQ(n, next.at(sender)++);
  }
  // All data frames have been read by now, so only pongs are left and plain Receive will do.
  peer.Send(kPing, "last");
  while (pongs.empty() || pongs.back().payload != "last") pongs.push_back(peer.Receive());
  // Pings went out at 0, 50 and so on up to 1150, which makes 24, and "last" is the 25th.
  EXPECT_EQ(pongs.size(), kSenders * kMessages / 50 + 1);
  for (const Frame& pong : pongs) EXPECT_EQ(pong.opcode, kPong);
}

// A peer that stops reading holds up the sender, which keeps no more than the socket holds; one
// that vanishes without a close message ends every wait.
TEST(WebSocketTest, SlowAndVanishingPeersHoldUpNothingButTheirOwnConnection) {
  constexpr size_t kMessage = 64 * 1024;
  std::atomic<int> sent = 0;
  std::promise<std::string> send_failure;
  std::promise<std::string> receive_failure;
  Server server([&](Result<Conn> upgraded) {
    const Conn conn = Must(std::move(upgraded));
    // The sender needs a thread of its own because the session's thread waits in Receive, and both
    // waits have to end when the peer vanishes.
    std::jthread sender([&, conn] {
      for (;;) {
        if (const Status status = conn.Send(std::string(kMessage, 'x')); !status) {
          send_failure.set_value(status.error().message);
          return;
        }
        ++sent;
      }
    });
    receive_failure.set_value(ErrorOf(conn.Receive()));
  });
  Peer peer = server.Connect();
  peer.ReadHead();

  // The sender stalls once the sockets' buffers are full.
  for (int before = -1; before != sent; std::this_thread::sleep_for(300ms)) before = sent;
  // The loop above ends once no Send has returned for 300 ms. 32 MiB would be 512 messages, so a
  // server that queued without limit would go past this.
  EXPECT_LT(static_cast<size_t>(sent) * kMessage, size_t{32} << 20);
  // The messages held back during the stall still arrive whole once the peer reads again.
  for (int n = 0; n < 20; ++n) EXPECT_EQ(peer.ReceiveData().payload.size(), kMessage);

  peer.Close();
  EXPECT_THAT(receive_failure.get_future().get(), HasSubstr("websocket: "));
  EXPECT_THAT(send_failure.get_future().get(), HasSubstr("websocket"));
}

}  // namespace
}  // namespace veltrane::http
