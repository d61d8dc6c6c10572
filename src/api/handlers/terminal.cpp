#include "services/streams/terminal.h"

#include "api/routes.h"
#include "http/websocket.h"

namespace veltrane::api {
namespace {

struct ExecQueryParams {
  QueryParams common;
  std::string container;
  std::string shell;

  static constexpr auto kRecord =
      Record("ExecQueryParams",
      Embed(&ExecQueryParams::common),
      Field(&ExecQueryParams::container, "Container", "container")
          .Describe("The container to run the shell in; empty for the pod's only one"),
      Field(&ExecQueryParams::shell, "Shell", "shell").Describe("The shell to run, such as sh"));
};

streams::TerminalPeer PeerOf(const http::Conn& conn) {
  return {
      .read = [conn](std::span<char> buffer) -> std::pair<size_t, Status> {
        auto [count, status] = conn.Read(buffer);
        return {count, std::move(status)};
      },
      .send = [conn](std::string_view text) { return conn.Send(text); },
      .close = [conn] { conn.Shutdown(); },
      .context = conn.context(),
  };
}

Reply ExecPod(Call& call, const ExecQueryParams& query) {
  const auto& ns = call.Param("namespace");
  const auto& name = call.Param("name");
  const auto entry = call.Log({{"context", query.common.context},
                               {"namespace", ns},
                               {"name", name},
                               {"container", query.container}});
  // Refused before the upgrade, so that the browser is told why.
  const auto client = TRY(call.Connect(query.common.context));
  const auto conn = http::UpgradeConnection(call.exchange());
  if (!conn) {
    entry.Error("cannot upgrade to websocket" + conn.error().message);
    return Empty();
  }
  // From here on no failure reaches the browser but as the socket's close.
  if (const Status started =
          streams::ExecPod(client, PeerOf(*conn), ns, name, query.container, query.shell);
      !started) {
    entry.With({{"error", started.error()}}).Error("error running exec command");
    conn->Shutdown();
    return Empty();
  }
  entry.Info("exec pod");
  return Empty();
}

}  // namespace

void AddTerminalRoutes(RouteTable& routes) {
  routes
      .Get("/namespaces/:namespace/pods/:name/exec", ExecPod,
           {"pods", "Open a shell in a container of a pod over a WebSocket"})
      .Cluster()
      .In(Group::kWs);
}

}  // namespace veltrane::api
