// Container logs, followed live and handed on line by line.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <thread>
#include <vector>

#include "base/record.h"
#include "kube/client.h"

namespace veltrane::streams {

// One line of a log, as the client receives it.
struct PodLogs {
  std::string pod;
  std::string container;
  // The number of the follower that read it, within its connection; no line count.
  int64_t counter = 0;
  // The line with its line feed; without one only for the end of a log that ends there.
  std::string data;

  static constexpr auto kRecord =
      Record("PodLogs",
      Field(&PodLogs::pod, "Pod", "pod"),
      Field(&PodLogs::container, "Container", "container"),
      Field(&PodLogs::counter, "Counter", "counter"),
      Field(&PodLogs::data, "Data", "data"));
};

// Hands one message to the client; fails once the client has gone. Called by many threads at
// once, and must keep their messages apart.
using MessageSink = std::function<Status(std::string_view message)>;

struct LogOptions {
  // Lines of history for each container: 0 for none, only what comes from now on.
  int64_t tail_lines = 0;
  // The containers' last, terminated runs in place of the present ones.
  bool previous = false;
};

// The followers of one client connection, one thread for each container. Each sends the JSON of a
// PodLogs for every line as soon as it is complete. A follower whose log cannot be had logs
// "cannot watch logs" and ends; the others go on. Belongs to one thread.
class LogFollowers {
 public:
  // Followers end with `context` at the latest.
  static Result<LogFollowers> Create(const Context& context, kube::Client client, std::string ns,
                                     LogOptions options, MessageSink sink);
  LogFollowers(LogFollowers&&) = default;
  // Stops.
  ~LogFollowers();

  // Follows each container of each pod: its containers, then its init containers, then its
  // ephemeral containers. Numbers go on from the last call's. Returns at once.
  void Follow(std::span<const json::object> pods);

  // Ends every follower and waits for them. A follower that is sending waits for the sink, which
  // the caller must release first.
  void Stop();

 private:
  struct Shared {
    kube::Client client;
    std::string ns;
    LogOptions options;
    MessageSink sink;
  };

  LogFollowers(Cancellation cancellation, std::shared_ptr<const Shared> shared)
      : cancellation_(std::move(cancellation)), shared_(std::move(shared)) {}

  std::optional<Cancellation> cancellation_;
  std::shared_ptr<const Shared> shared_;
  std::vector<std::jthread> threads_;
  int64_t next_counter_ = 0;
};

using PodsFound = std::function<void(std::span<const json::object>)>;

// Calls `found` with the pods behind an object, once for most kinds of owner; for a cron job once
// for each running job, as soon as its pods are listed. `owners` is kube::kPods (the pod itself),
// kCronJobs, a Tekton task or pipeline run, or a kind that cluster::ListPodsOf knows.
Status FindLogPods(const Context& context, const kube::Client& client, kube::Resource owners,
                   std::string_view ns, std::string_view name, const PodsFound& found);

}  // namespace veltrane::streams
