// A shell in a container, carried over a WebSocket.
#pragma once

#include <functional>
#include <span>

#include "kube/client.h"

namespace veltrane::streams {

// The browser's side of a terminal, as the socket gives it.
struct TerminalPeer {
  // Bytes of the user's input, as many as fit; the byte 0x04 for a message that is not text and,
  // beside a failure, when the socket has closed.
  std::function<std::pair<size_t, Status>(std::span<char>)> read;
  // One text message, which is valid UTF-8.
  std::function<Status(std::string_view)> send;
  // Closes the socket, which ends any read.
  std::function<void()> close;
  // Ends when the socket has closed; valid while `read` is.
  Context context;
};

// Runs `shell` in the container on a terminal of a thread of its own, and returns at once. What
// the user types goes to the shell unchanged; its output comes back chunk by chunk, each a text
// message, with a character cut by a chunk's end held back for the next and bytes that are no
// UTF-8 replaced. When the shell has ended the socket is closed, and its failure is logged as
// "error running exec command". Fails only when no thread can be had.
Status ExecPod(const kube::Client& client, TerminalPeer peer, std::string ns, std::string pod,
               std::string container, std::string shell);

}  // namespace veltrane::streams
