#include "base/context.h"

#include <sys/epoll.h>
#include <sys/eventfd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>

namespace veltrane {

using std::chrono::milliseconds;

Context Context::UntilHangUp(int socket) {
  Context context;
  context.ends_.push_back({.fd = socket, .events = POLLRDHUP});
  return context;
}

bool Context::Done() const { return !Sleep(milliseconds(0)); }

Status Context::Poll(std::span<pollfd> descriptors, std::optional<milliseconds> timeout) const {
  // Waits are many and their descriptors few, so the usual set is gathered on the stack.
  constexpr size_t kUsual = 8;
  std::array<pollfd, kUsual> usual;
  std::vector<pollfd> many;
  const size_t count = descriptors.size() + ends_.size();
  if (count > kUsual) many.resize(count);
  const std::span<pollfd> all(count > kUsual ? many.data() : usual.data(), count);
  std::ranges::copy(ends_, std::ranges::copy(descriptors, all.begin()).out);

  const int limit =
      timeout ? static_cast<int>(std::clamp<int64_t>(timeout->count(), 0, INT_MAX)) : -1;
  if (TEMP_FAILURE_RETRY(poll(all.data(), all.size(), limit)) < 0) return FailSystem("poll", errno);

  std::copy_n(all.begin(), descriptors.size(), descriptors.begin());
  if (std::ranges::any_of(std::span(all).last(ends_.size()), &pollfd::revents)) {
    return Fail("context canceled");
  }
  return {};
}

Status Context::Wait(int fd, short events) const {
  pollfd descriptor{.fd = fd, .events = events};
  return Poll({&descriptor, 1});
}

Status Context::Sleep(milliseconds duration) const { return Poll({}, duration); }

Result<std::shared_ptr<const Descriptor>> Context::EndSignal() const {
  if (kept_signal_) return kept_signal_;
  Descriptor signal(epoll_create1(EPOLL_CLOEXEC));
  if (!signal) return FailSystem("epoll", errno);
  for (const pollfd& end : ends_) {
    epoll_event event{.events = static_cast<uint32_t>(end.events)};
    if (epoll_ctl(signal.get(), EPOLL_CTL_ADD, end.fd, &event) != 0)
      return FailSystem("epoll", errno);
  }
  return std::make_shared<const Descriptor>(std::move(signal));
}

Status Context::KeepEndSignal() {
  kept_signal_ = TRY(EndSignal());
  return {};
}

Result<Cancellation> Cancellation::Create(const Context& parent) {
  Cancellation cancellation;
  cancellation.event_ = Descriptor(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  if (!cancellation.event_) return FailSystem("eventfd", errno);
  cancellation.context_ = parent;
  cancellation.context_.kept_signal_.reset();  // it does not see the new end
  cancellation.context_.ends_.push_back({.fd = cancellation.event_.get(), .events = POLLIN});
  return cancellation;
}

void Cancellation::Cancel() const { eventfd_write(event_.get(), 1); }

}  // namespace veltrane
