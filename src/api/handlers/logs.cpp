#include "services/streams/logs.h"

#include "api/routes.h"
#include "http/websocket.h"
#include "services/tekton/runs.h"

namespace veltrane::api {
namespace {

struct LogsQueryParams {
  QueryParams common;
  int64_t since = 0;
  bool previous = false;

  static constexpr auto kRecord =
      Record("LogsQueryParams",
      Embed(&LogsQueryParams::common),
      Field(&LogsQueryParams::since, "Since", "since")
          .Describe("Number of lines of logs to show initially"),
      Field(&LogsQueryParams::previous, "Previous", "previous")
          .Describe("Show previous logs"));
};

// What a log route follows, and what it logs.
struct LogTarget {
  kube::Resource owners;
  std::string_view error;
  std::string_view info;
};

constexpr LogTarget kLogTargets[] = {
    {kube::kPods, "cannot watch pod logs", "watching logs"},
    {kube::kDeployments, "cannot watch deployment logs", "watching deployment logs"},
    {kube::kReplicaSets, "cannot watch replicaset logs", "watching replicaset logs"},
    {kube::kStatefulSets, "cannot watch statefulset logs", "watching statefulset logs"},
    {kube::kDaemonSets, "cannot watch daemonset logs", "watching daemonset logs"},
    {kube::kReplicationControllers, "cannot watch replicationcontroller logs",
     "watching replicationcontroller logs"},
    {kube::kJobs, "cannot watch job logs", "watching job logs"},
    {kube::kCronJobs, "cannot watch cronjob logs", "watching cronjob logs"},
    // The two runs' lines say "taskruns" and "pipelineruns", as clients know them.
    {tekton::kTaskRuns, "cannot watch taskrun logs", "watching taskruns logs"},
    {tekton::kPipelineRuns, "cannot watch pipelinerun logs", "watching pipelineruns logs"},
};

// The client's messages mean nothing; reading them answers its pings and notices when it goes.
void ReadUntilClosed(const http::Conn& conn) {
  while (conn.Receive()) {
  }
}

Reply WatchLogs(Call& call, const LogTarget& target, const LogsQueryParams& query) {
  const auto& ns = call.Param("namespace");
  const auto& name = call.Param("name");
  log::Fields fields{{"context", query.common.context}, {"namespace", ns}, {"name", name}};
  if (target.owners.plural == kube::kPods.plural) fields.emplace_back("since", query.since);
  const auto entry = call.Log(std::move(fields));
  const auto client = TRY(call.Connect(query.common.context));

  const auto conn = http::UpgradeConnection(call.exchange());
  if (!conn) {
    entry.Info(conn.error().message);
    return Empty();
  }
  // No failure reaches the client from here on: it is logged, and the connection closed.
  auto followers = streams::LogFollowers::Create(
      conn->context(), client, ns, {.tail_lines = query.since, .previous = query.previous},
      [conn = *conn](std::string_view message) { return conn.Send(message); });
  if (!followers) {
    entry.With({{"err", followers.error()}}).Error(target.error);
    return Empty();
  }
  const auto follow = [&](std::span<const json::object> pods) { followers->Follow(pods); };
  if (const Status found =
          streams::FindLogPods(conn->context(), client, target.owners, ns, name, follow);
      !found) {
    entry.With({{"err", found.error()}}).Error(target.error);
  } else {
    entry.Info(target.info);
    ReadUntilClosed(*conn);
  }
  // A follower that waits for a slow client to read is let go first.
  conn->Shutdown();
  followers->Stop();
  return Empty();
}

}  // namespace

void AddLogRoutes(RouteTable& routes) {
  for (const LogTarget& target : kLogTargets) {
    const std::string plural(target.owners.plural);
    routes
        .Get("/namespaces/:namespace/" + plural + "/:name/logs",
             [&target](Call& call, const LogsQueryParams& query) {
               return WatchLogs(call, target, query);
             },
             {"logs", fmt::format("Follow the logs of the containers of {} over a WebSocket",
                                  plural == "pods" ? "a pod" : "the pods of one of the " + plural)})
        .Cluster()
        .In(Group::kWs);
  }
}

}  // namespace veltrane::api
