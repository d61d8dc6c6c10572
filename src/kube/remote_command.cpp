#include "kube/remote_command.h"

#include <array>

#include "base/json.h"
#include "kube/refusal.h"

namespace veltrane::kube {
namespace {

constexpr std::string_view kStatusProtocol = "v4.channel.k8s.io";
constexpr std::array<std::string_view, 3> kProtocols = {kStatusProtocol, "v3.channel.k8s.io",
                                                        "v2.channel.k8s.io"};

}  // namespace

Result<std::unique_ptr<RemoteCommand>> RemoteCommand::Start(
    const Context& context, const Client& client, std::string_view ns, std::string_view pod,
    std::string_view container, const std::vector<std::string>& command) {
  const auto request = Request::Object("POST", kPods, ns, pod)
                           .Subresource("exec")
                           .Parameters("command", command)
                           .Parameter("container", container)
                           .Parameter("stdin", "true")
                           .Parameter("stdout", "true")
                           .Parameter("stderr", "true")
                           .Parameter("tty", "true");
  std::unique_ptr<RemoteCommand> remote(new RemoteCommand());
  remote->connection_ = TRY(spdy::Connection::Open(context, client, request, kProtocols));
  const auto open = [&](std::string_view type) {
    return remote->connection_->OpenStream({{"streamtype", std::string(type)}});
  };
  remote->error_ = TRY(open("error"));
  remote->stdin_ = TRY(open("stdin"));
  remote->stdout_ = TRY(open("stdout"));
  // Older servers know no resize stream, and would wait for it for ever.
  if (remote->connection_->protocol() != "v2.channel.k8s.io") remote->resize_ = TRY(open("resize"));
  TRY(remote->error_->CloseWrite(context));
  return remote;
}

Status RemoteCommand::Wait() {
  if (ended_here_) return {};
  std::string text;
  for (std::string piece; !(piece = error_->Read()).empty();) text += piece;
  if (connection_->protocol() == kStatusProtocol && !text.empty()) {
    // A Status, which says "Success" too.
    const auto status = TRY(Explain("cannot decode the exec status", ParseJson(text)));
    if (JsonView(status)["status"].TextView() == "Success") return {};
    return Propagate(StatusError(status));
  }
  if (!text.empty()) return Fail("{}", text);
  if (const auto failure = connection_->failure()) return Propagate(*failure);
  return {};
}

void RemoteCommand::End() {
  ended_here_ = true;
  for (const auto& stream : {error_, stdin_, stdout_, resize_}) {
    if (stream) stream->Reset();
  }
  connection_->Close();
}

}  // namespace veltrane::kube
