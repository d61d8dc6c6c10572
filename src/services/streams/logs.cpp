#include "services/streams/logs.h"

#include "base/log.h"
#include "base/record_json.h"
#include "base/thread.h"
#include "kube/list.h"
#include "kube/pod_log.h"
#include "services/cluster/pods.h"
#include "services/tekton/run_pods.h"
#include "services/tekton/runs.h"

namespace veltrane::streams {
namespace {

using kube::Request;

// The containers of a pod in the order in which they are followed.
std::vector<std::string> ContainerNames(JsonView pod) {
  std::vector<std::string> names;
  for (const std::string_view list : {"containers", "initContainers", "ephemeralContainers"}) {
    for (const JsonView container : pod["spec"][list].Items())
      names.push_back(container["name"].Text());
  }
  return names;
}

// Hands on each complete line, and the rest of a log that ends without a line feed, which is
// often a crashing program's last word. A log that breaks off leaves its rest unsent.
void FollowContainer(const Context& context, const kube::Client& client, std::string_view ns,
                     const LogOptions& options, const MessageSink& sink, PodLogs line) {
  auto log = client.Open(context, kube::PodLog(ns, line.pod,
                                               {.container = line.container,
                                                .follow = true,
                                                .previous = options.previous,
                                                .tail_lines = options.tail_lines}));
  if (!log) {
    if (!context.Done()) log::With({{"err", log.error()}}).Error("cannot watch logs");
    return;
  }
  for (;;) {
    const auto read = log->ReadLine();
    if (!read || read->empty()) return;
    line.data = *read;
    if (!sink(ToRawJson(line).text)) return;
  }
}

Status FindPod(const Context& context, const kube::Client& client, std::string_view ns,
               std::string_view name, const PodsFound& found) {
  const auto pod = TRY(client.Fetch(context, Request::Get(kube::kPods, ns, name)));
  found({&pod, 1});
  return {};
}

// A cron job's pods are those of its running jobs, which carry the job's uid. Each job's pods are
// followed before the next job's are listed.
Status FindRunningJobPods(const Context& context, const kube::Client& client, std::string_view ns,
                          std::string_view name, const PodsFound& found) {
  const auto cron_job = TRY(client.Fetch(context, Request::Get(kube::kCronJobs, ns, name)));
  for (const JsonView job : JsonView(cron_job)["status"]["active"].Items()) {
    const json::object labels{{"controller-uid", job["uid"].Text()}};
    const auto selector = kube::Selector::FromLabels(labels).Text();
    found(TRY(kube::FetchItems(context, client,
                               Request::List(kube::kPods, ns, {.label_selector = selector}))));
  }
  return {};
}

template <auto kList>
Status FindRunPods(const Context& context, const kube::Client& client, std::string_view ns,
                   std::string_view name, const PodsFound& found) {
  found(TRY(kList(context, client, ns, name)));
  return {};
}

struct PodFinder {
  kube::Resource owners;
  Status (*find)(const Context& context, const kube::Client& client, std::string_view ns,
                 std::string_view name, const PodsFound& found);
};

// The owners whose pods are not those of their selector.
constexpr PodFinder kPodFinders[] = {
    {kube::kPods, FindPod},
    {kube::kCronJobs, FindRunningJobPods},
    {tekton::kTaskRuns, FindRunPods<tekton::GetTaskRunStatus>},
    {tekton::kPipelineRuns, FindRunPods<tekton::GetPipelineRunStatus>},
};

}  // namespace

Result<LogFollowers> LogFollowers::Create(const Context& context, kube::Client client,
                                          std::string ns, LogOptions options, MessageSink sink) {
  auto cancellation = TRY(Cancellation::Create(context));
  return LogFollowers(std::move(cancellation),
                      std::make_shared<const Shared>(
                          Shared{std::move(client), std::move(ns), options, std::move(sink)}));
}

LogFollowers::~LogFollowers() { Stop(); }

void LogFollowers::Follow(std::span<const json::object> pods) {
  for (const json::object& pod : pods) {
    const std::string name = JsonView(pod)["metadata"]["name"].Text();
    for (std::string& container : ContainerNames(pod)) {
      PodLogs line{name, std::move(container), next_counter_++, {}};
      auto thread = StartThread(
          [context = cancellation_->context(), shared = shared_, line = std::move(line)]() mutable {
            FollowContainer(context, shared->client, shared->ns, shared->options, shared->sink,
                            std::move(line));
          });
      if (thread) {
        threads_.push_back(*std::move(thread));
      } else {
        log::With({{"err", thread.error()}}).Error("cannot watch logs");
      }
    }
  }
}

void LogFollowers::Stop() {
  if (cancellation_) cancellation_->Cancel();
  threads_.clear();
}

Status FindLogPods(const Context& context, const kube::Client& client, kube::Resource owners,
                   std::string_view ns, std::string_view name, const PodsFound& found) {
  for (const auto& [resource, find] : kPodFinders) {
    if (resource.plural == owners.plural) return find(context, client, ns, name, found);
  }
  found(TRY(cluster::ListPodsOf(context, client, owners, ns, name)));
  return {};
}

}  // namespace veltrane::streams
