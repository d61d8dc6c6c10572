// Child processes. No shell is involved, a child inherits no descriptor and no signal disposition
// of the server, and every child is reaped.
#pragma once

#include <string>
#include <vector>

#include "base/context.h"
#include "base/environment.h"
#include "base/result.h"

namespace veltrane {

struct Command {
  // A path, or a name to look up in the PATH of the environment table.
  std::string program;
  std::vector<std::string> arguments;
  // Set on top of the environment table.
  env::Variables environment;
  // The child's standard input.
  std::string input;
};

struct Completion {
  // Empty after exit status 0; otherwise such as "exit status 1" or "signal: killed".
  std::string failure;
  std::string output;
  std::string error_output;
};

// The path of the executable that `program` names. Relative elements of PATH are not searched.
Result<std::string> LookPath(const std::string& program);

// Runs the command to its end, feeding its input and draining both outputs at once. Fails when it
// cannot be started, or when `context` ends, which kills it and what it has started.
Result<Completion> RunProcess(const Context& context, const Command& command);

// Starts the command with its input and outputs closed off, and does not wait for it.
Status StartProcess(const Command& command);

}  // namespace veltrane
