// A command run in a container of a pod, with a terminal attached, over SPDY: what
// `kubectl exec -it` does.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "kube/spdy/connection.h"

namespace veltrane::kube {

// Threads may share one: one writing the input while another reads the output. Destroying it
// ends the connection.
class RemoteCommand {
 public:
  // Upgrades the pod's "exec" subresource and opens the streams that the server waits for before
  // it starts the command: error, stdin, stdout and resize. With a terminal the server merges the
  // command's error output into its output. An empty `container` is the pod's only one.
  static Result<std::unique_ptr<RemoteCommand>> Start(const Context& context, const Client& client,
                                                      std::string_view ns, std::string_view pod,
                                                      std::string_view container,
                                                      const std::vector<std::string>& command);

  // Waits while the server takes no more input, as when the command does not read it, for as
  // long as `context` lasts.
  Status WriteInput(const Context& context, std::string_view bytes) {
    return stdin_->Write(context, bytes);
  }
  // The command sees the end of its input, unless `context` ends before the server has taken the
  // input stream.
  void CloseInput(const Context& context) { (void)stdin_->CloseWrite(context); }

  // The next piece of output, as it came; empty at the end.
  std::string ReadOutput() { return stdout_->Read(); }

  // Once the output has ended: how the command ended. A command that could not start, and one
  // that exited with another status than 0, fail with the server's text. After End nothing is
  // known of it, and this succeeds.
  Status Wait();

  // Ends the session here, whatever the command does: resets its streams and closes the
  // connection, so that the output ends at once and the connection's thread and socket are given
  // back. Any thread may call it, beside one writing the input and one reading the output.
  void End();

 private:
  RemoteCommand() = default;

  std::shared_ptr<spdy::Connection> connection_;
  std::shared_ptr<spdy::Stream> error_;
  std::shared_ptr<spdy::Stream> stdin_;
  std::shared_ptr<spdy::Stream> stdout_;
  std::shared_ptr<spdy::Stream> resize_;  // no size is ever sent, but the server waits for it
  std::atomic<bool> ended_here_ = false;
};

}  // namespace veltrane::kube
