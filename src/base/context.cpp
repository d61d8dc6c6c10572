#include "base/context.h"

#include <sys/epoll.h>
#include <sys/eventfd.h>

#include <algorithm>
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
  std::vector<pollfd> all;
  all.reserve(descriptors.size() + ends_.size());
  all.assign(descriptors.begin(), descriptors.end());
  all.insert(all.end(), ends_.begin(), ends_.end());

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

Result<Descriptor> Context::EndSignal() const {
  Descriptor signal(epoll_create1(EPOLL_CLOEXEC));
  if (!signal) return FailSystem("epoll", errno);
  for (const pollfd& end : ends_) {
    epoll_event event{.events = static_cast<uint32_t>(end.events)};
    if (epoll_ctl(signal.get(), EPOLL_CTL_ADD, end.fd, &event) != 0)
      return FailSystem("epoll", errno);
  }
  return signal;
}

Result<Cancellation> Cancellation::Create(const Context& parent) {
  Cancellation cancellation;
  cancellation.event_ = Descriptor(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  if (!cancellation.event_) return FailSystem("eventfd", errno);
  cancellation.context_ = parent;
  cancellation.context_.ends_.push_back({.fd = cancellation.event_.get(), .events = POLLIN});
  return cancellation;
}

void Cancellation::Cancel() const { eventfd_write(event_.get(), 1); }

}  // namespace veltrane
