#include "base/process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>

#include "base/descriptor.h"
#include "base/file.h"
#include "base/text.h"
#include "base/thread.h"

namespace veltrane {
namespace {

// A running child, the leader of its own process group. Killed unless it has been waited for.
class Child {
 public:
  explicit Child(pid_t pid) : pid_(pid) {}
  Child(Child&& other) noexcept : pid_(std::exchange(other.pid_, 0)) {}
  ~Child() {
    if (pid_ == 0) return;
    kill(-pid_, SIGKILL);
    Wait();
  }

  // Reaps the child and returns its wait status.
  int Wait() {
    int status = 0;
    TEMP_FAILURE_RETRY(waitpid(pid_, &status, 0));
    pid_ = 0;
    return status;
  }

 private:
  pid_t pid_;
};

struct Pipe {
  Descriptor read_end;
  Descriptor write_end;
};

Result<Pipe> MakePipe() {
  std::array<int, 2> ends{};
  if (pipe2(ends.data(), O_CLOEXEC) != 0) return FailSystem("pipe", errno);
  return Pipe{Descriptor(ends[0]), Descriptor(ends[1])};
}

Result<std::vector<char*>> NullTerminated(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (auto& text : texts) {
    if (text.contains('\0')) return FailSystem("fork/exec", EINVAL);
    pointers.push_back(text.data());
  }
  pointers.push_back(nullptr);
  return pointers;
}

Result<Child> Spawn(const Command& command, std::array<int, 3> standard_streams) {
  const std::string path = TRY(LookPath(command.program));
  std::vector<std::string> arguments = command.arguments;
  arguments.insert(arguments.begin(), command.program);
  env::Variables variables = command.environment;
  variables.merge(env::Snapshot());
  std::vector<std::string> environment;
  for (const auto& [name, value] : variables)
    environment.push_back(fmt::format("{}={}", name, value));
  const auto argv = TRY(NullTerminated(arguments));
  const auto envp = TRY(NullTerminated(environment));

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  for (int fd = 0; fd < 3; ++fd)
    posix_spawn_file_actions_adddup2(&actions, standard_streams[fd], fd);
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);

  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t signals;
  sigemptyset(&signals);
  posix_spawnattr_setsigmask(&attributes, &signals);
  sigfillset(&signals);
  posix_spawnattr_setsigdefault(&attributes, &signals);
  posix_spawnattr_setflags(&attributes,
                           POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP);

  pid_t pid = 0;
  const int error =
      posix_spawn(&pid, path.c_str(), &actions, &attributes, argv.data(), envp.data());
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) return FailSystem("fork/exec " + path, error);
  return Child(pid);
}

// Writes what the pipe takes. Closes it after the last byte, or when the child has stopped reading.
void Feed(Descriptor& pipe, std::string_view& input) {
  const ssize_t count = write(pipe.get(), input.data(), input.size());
  if (count > 0) input.remove_prefix(count);
  if (input.empty() || (count < 0 && errno != EAGAIN && errno != EINTR)) pipe.Close();
}

void Drain(Descriptor& pipe, std::string& output) {
  std::array<char, 16 * 1024> buffer;
  const ssize_t count = TEMP_FAILURE_RETRY(read(pipe.get(), buffer.data(), buffer.size()));
  if (count > 0) {
    output.append(buffer.data(), count);
  } else {
    pipe.Close();
  }
}

std::string DescribeFailure(int status) {
  if (WIFSIGNALED(status)) {
    const char* name = sigdescr_np(WTERMSIG(status));
    return "signal: " + (name != nullptr ? ToLower(name) : std::to_string(WTERMSIG(status)));
  }
  return WEXITSTATUS(status) == 0 ? "" : fmt::format("exit status {}", WEXITSTATUS(status));
}

}  // namespace

Result<std::string> LookPath(const std::string& program) {
  if (program.contains('/')) return program;
  for (const auto& folder : Split(env::Get("PATH"), ':')) {
    if (!folder.starts_with('/')) continue;
    std::string path = fmt::format("{}/{}", folder, program);
    if (IsFile(path) && access(path.c_str(), X_OK) == 0) return path;
  }
  return Fail("exec: {}: executable file not found in $PATH", Quote(program));
}

Result<Completion> RunProcess(const Context& context, const Command& command) {
  auto in = TRY(MakePipe());
  auto out = TRY(MakePipe());
  auto err = TRY(MakePipe());
  auto child = TRY(Spawn(command, {in.read_end.get(), out.write_end.get(), err.write_end.get()}));
  in.read_end.Close();
  out.write_end.Close();
  err.write_end.Close();
  fcntl(in.write_end.get(), F_SETFL, O_NONBLOCK);

  Completion completion;
  std::string_view input = command.input;
  while (in.write_end || out.read_end || err.read_end) {
    std::array<pollfd, 3> pipes = {{{in.write_end.get(), POLLOUT},
                                    {out.read_end.get(), POLLIN},
                                    {err.read_end.get(), POLLIN}}};
    TRY(context.Poll(pipes));
    if (pipes[0].revents != 0) Feed(in.write_end, input);
    if (pipes[1].revents != 0) Drain(out.read_end, completion.output);
    if (pipes[2].revents != 0) Drain(err.read_end, completion.error_output);
  }
  completion.failure = DescribeFailure(child.Wait());
  return completion;
}

Status StartProcess(const Command& command) {
  const Descriptor null(open("/dev/null", O_RDWR | O_CLOEXEC));
  if (!null) return FailSystem("open /dev/null", errno);
  auto child = TRY(Spawn(command, {null.get(), null.get(), null.get()}));
  TRY(StartThread([child = std::move(child)]() mutable { child.Wait(); })).detach();
  return {};
}

}  // namespace veltrane
