#include "services/streams/terminal.h"

#include <array>

#include "base/log.h"
#include "base/thread.h"
#include "base/utf8.h"
#include "kube/remote_command.h"

namespace veltrane::streams {
namespace {

// A message of the browser is handed over in pieces of this size.
constexpr size_t kInputBytes = 32 * 1024;

// Ends when the browser has gone, and then by kGoneClientGrace at most, or else when the shell's
// output has ended, as `output_ended` does. Logs with `fields` when it ends the session of a shell
// that outlives its browser.
void CopyInput(const TerminalPeer& peer, kube::RemoteCommand& command, const Context& output_ended,
               const log::Fields& fields) {
  std::array<char, kInputBytes> buffer{};
  // False once input cannot reach the shell: the session's input has ended, or the cluster held
  // it back until the browser went. What the browser sends then is dropped.
  bool reaching = true;
  for (;;) {
    const auto [count, status] = peer.read(buffer);
    if (count > 0 && reaching) {
      reaching =
          command.WriteInput(peer.context, std::string_view(buffer.data(), count)).has_value();
    }
    if (!status || (!reaching && peer.context.Done())) break;
  }
  // The browser has gone: the 0x04 that came with that, if input still reached the shell, ends a
  // shell that waits for a line. Its socket is of no more use, and is given back now.
  command.CloseInput(peer.context);
  peer.close();
  // A shell that has ended wakes this at once; one that ignores both is not waited for.
  if (!output_ended.Sleep(kGoneClientGrace)) return;
  command.End();
  log::With(fields).Info("closed exec session: the client has gone");
}

Status CopyOutput(const TerminalPeer& peer, kube::RemoteCommand& command) {
  Utf8Pieces pieces;
  bool gone = false;
  for (std::string chunk; !(chunk = command.ReadOutput()).empty();) {
    // After the browser has gone the output is still read, so that the shell is never held up.
    if (const std::string text = pieces.Next(chunk); !text.empty() && !gone) {
      gone = !peer.send(text);
    }
  }
  if (const std::string rest = pieces.Finish(); !rest.empty() && !gone) (void)peer.send(rest);
  return command.Wait();
}

void RunTerminal(const kube::Client& client, const TerminalPeer& peer, const std::string& ns,
                 const std::string& pod, const std::string& container, const std::string& shell) {
  const auto failed = [](const Error& error) {
    log::With({{"error", error}}).Error("error running exec command");
  };
  auto command = kube::RemoteCommand::Start(peer.context, client, ns, pod, container, {shell});
  if (!command) return failed(command.error());
  const auto output_ended = Cancellation::Create();
  if (!output_ended) return failed(output_ended.error());
  const log::Fields fields = {{"namespace", ns}, {"name", pod}, {"container", container}};
  auto input = StartThread([&] { CopyInput(peer, **command, output_ended->context(), fields); });
  if (!input) return failed(input.error());
  if (const Status ended = CopyOutput(peer, **command); !ended) failed(ended.error());
  // The shell has ended, so the input waits no more for it, nor, once the socket is closed, for
  // the browser.
  output_ended->Cancel();
  peer.close();
}

}  // namespace

Status ExecPod(const kube::Client& client, TerminalPeer peer, std::string ns, std::string pod,
               std::string container, std::string shell) {
  auto terminal =
      TRY(StartThread([client, peer = std::move(peer), ns = std::move(ns), pod = std::move(pod),
                       container = std::move(container), shell = std::move(shell)] {
        RunTerminal(client, peer, ns, pod, container, shell);
        peer.close();
      }));
  // The terminal outlives the request, and owns all that it uses.
  terminal.detach();
  return {};
}

}  // namespace veltrane::streams
