// A shell in a container, carried over a WebSocket.
#pragma once

#include <chrono>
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

// How long a shell may run on once the browser has gone. The 0x04 and the end of input that it is
// then given end a shell that waits for a line within a round trip to the cluster; one that ignores
// both (a full-screen program, a terminal in raw mode, `exec sleep`) would hold the terminal's
// threads, descriptors and cluster connection for as long as it runs, so at the end of this its
// session is ended here.
inline constexpr std::chrono::seconds kGoneClientGrace{3};

// Runs `shell` in the container on a terminal of a thread of its own, and returns at once. What
// the user types goes to the shell unchanged; while the cluster takes no more of it the browser
// is read no further, but its going is still seen. The output comes back chunk by chunk, each a
// text message, with a character cut by a chunk's end held back for the next and bytes that are
// no UTF-8 replaced. When the shell has ended the socket is closed, and its failure is logged as
// "error running exec command". When the browser has gone its socket is closed at once, and a
// shell that has not ended within kGoneClientGrace has its exec session ended here, with
// "closed exec session: the client has gone" in the log. Either way, everything of the terminal
// is then given back. Fails only when no thread can be had.
Status ExecPod(const kube::Client& client, TerminalPeer peer, std::string ns, std::string pod,
               std::string container, std::string shell);

}  // namespace veltrane::streams
