// Start-up, and nothing else.
#include <sys/resource.h>

#include <csignal>
#include <cstdio>
#include <span>

#include "api/gateway.h"
#include "api/routes.h"
#include "http/client/client.h"
#include "http/server.h"

// Tunes jemalloc for a thread per connection. Each thread keeps freed blocks of up to 32 KB, the
// size of a small Table's buffers, for its next request; a thread that relays a stream gives
// them back before it waits. Large bodies reuse their pages rather than fault in new ones, and
// what stays unused goes back to the system within seconds.
const char* malloc_conf =
    "oversize_threshold:0,narenas:8,tcache_max:32768,tcache_nslots_small_min:2,"
    "tcache_nslots_small_max:8,background_thread:true,max_background_threads:1,dirty_decay_ms:3000";

namespace veltrane {
namespace {

// The default that it names is not the default, which is "server.addr"; kept as users know it.
constexpr std::string_view kUsage =
    "Usage of veltrane-backend:\n"
    "  -address string\n"
    "    \tserver address (default: 'localhost:8080')\n";

void SetupLogging(const std::string& name) {
  const auto entry = log::With({{"log.level", name}});
  if (const auto level = log::ParseLevel(name)) {
    log::SetLevel(*level);
    entry.Info("Log level configured");
  } else {
    entry.Warn("Cannot configure logging level, falling back to Info");
  }
}

// A peer that has gone is an error value, not a signal, and every open stream takes descriptors.
// Every request that the server sends names it.
void SetupProcess() {
  http::SetUserAgent(VELTRANE_NAME "/" VELTRANE_VERSION);
  std::signal(SIGPIPE, SIG_IGN);
  // Inherited as ignored, it would hide the exit status of every child.
  std::signal(SIGCHLD, SIG_DFL);
  if (rlimit limit{}; getrlimit(RLIMIT_NOFILE, &limit) == 0) {
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
  }
}

settings::Settings SetupApp(const std::string& folder) {
  Configuration configuration(env::Snapshot());
  const std::string folders[] = {folder, "/etc/veltrane-backend"};
  if (const Status loaded = configuration.Load(folders); !loaded) {
    fmt::print("cannot load config file: {}\n", loaded.error().message);
    std::fflush(stdout);
  }
  SetupLogging(configuration.Text("log.level"));
  env::Set({{"BASE_PATH", env::Get("PATH")}});
  log::With({{"settings", WriteJson(configuration.Dump(settings::kTokenKey))}})
      .Debug("Loaded configuration");
  return settings::Settings::From(configuration);
}

// The address to listen on, or the status to exit with.
std::expected<std::string, int> ParseCommandLine(std::span<char*> arguments, std::string address) {
  const auto usage = [](int status, const std::string& complaint) {
    fmt::print(stderr, "{}{}", complaint, kUsage);
    return std::unexpected(status);
  };
  for (size_t i = 1; i < arguments.size(); ++i) {
    std::string_view option = arguments[i];
    if (!option.starts_with('-') || option == "-" || option == "--") break;
    option.remove_prefix(option.starts_with("--") ? 2 : 1);
    const std::string_view name = option.substr(0, option.find('='));
    if (name == "h" || name == "help") return usage(0, "");
    if (name != "address")
      return usage(2, fmt::format("flag provided but not defined: -{}\n", name));
    if (name == option && ++i == arguments.size())
      return usage(2, "flag needs an argument: -address\n");
    address = name == option ? arguments[i] : option.substr(name.size() + 1);
  }
  return address;
}

int Run(std::span<char*> arguments) {
  SetupProcess();
  Services services(SetupApp("./config"));
  const auto address = ParseCommandLine(arguments, services.settings.address);
  if (!address) return address.error();
  auto listener = http::Listener::Open(*address);
  if (!listener) {
    log::Fixed({{"address", *address}, {"error", listener.error()}}).Error("cannot listen");
    return 1;
  }
  const api::Gateway gateway(services, api::SetupRouter());
  log::Fixed({{"address", listener->Address()}}).Info("listening");
  http::Serve(*std::move(listener), [&](http::Exchange& exchange) { gateway.Handle(exchange); });
}

}  // namespace
}  // namespace veltrane

int main(int argc, char** argv) { return veltrane::Run({argv, static_cast<size_t>(argc)}); }
