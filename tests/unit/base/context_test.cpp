#include "base/context.h"

#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <vector>

#include "results.h"

namespace veltrane {
namespace {

bool IsReadable(const Descriptor& signal) {
  pollfd ready{.fd = signal.get(), .events = POLLIN};
  return poll(&ready, 1, 0) == 1;
}

// A connection keeps one end signal for all its requests. A cancellation made from it must get a
// signal of its own, or cancelling would never wake a wait on it.
TEST(Context, KeptEndSignalTellsTheHangUpAndACancellationHasItsOwn) {
  std::array<int, 2> ends{};
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends.data()), 0);
  const Descriptor ours(ends[0]);
  Descriptor peer(ends[1]);

  Context connection = Context::UntilHangUp(ours.get());
  ASSERT_TRUE(connection.KeepEndSignal());
  const Context request = connection;
  const auto kept = Must(request.EndSignal());
  const auto cancellation = Must(Cancellation::Create(request));
  const auto own = Must(cancellation.context().EndSignal());
  EXPECT_FALSE(IsReadable(*kept));
  EXPECT_FALSE(IsReadable(*own));

  cancellation.Cancel();
  EXPECT_TRUE(IsReadable(*own));
  EXPECT_TRUE(cancellation.context().Done());
  EXPECT_FALSE(IsReadable(*kept));
  EXPECT_FALSE(request.Done());

  peer.Close();
  EXPECT_TRUE(IsReadable(*kept));
  EXPECT_TRUE(request.Done());
}

// Few descriptors are gathered on the stack and many on the heap; either way each one's readiness
// comes back to the caller.
TEST(Context, PollReportsWhichDescriptorIsReady) {
  for (const size_t count : {1, 3, 12}) {
    std::vector<Descriptor> ends;
    std::vector<pollfd> waited;
    for (size_t i = 0; i < count; ++i) {
      std::array<int, 2> pipe_ends{};
      ASSERT_EQ(pipe(pipe_ends.data()), 0);
      ends.emplace_back(pipe_ends[0]);
      ends.emplace_back(pipe_ends[1]);
      waited.push_back({.fd = pipe_ends[0], .events = POLLIN});
    }
    ASSERT_EQ(write(ends.back().get(), "x", 1), 1);
    const auto cancellation = Must(Cancellation::Create());
    ASSERT_TRUE(cancellation.context().Poll(waited)) << count;
    for (size_t i = 0; i < count; ++i) {
      EXPECT_EQ(waited[i].revents != 0, i + 1 == count) << count << " descriptors, #" << i;
    }
    cancellation.Cancel();
    EXPECT_EQ(ErrorOf(cancellation.context().Poll(waited)), "context canceled") << count;
  }
}

}  // namespace
}  // namespace veltrane
