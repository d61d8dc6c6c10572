#include "services/helm/runner.h"

#include <fmt/ranges.h>

#include "base/log.h"
#include "base/process.h"
#include "kube/config/in_cluster.h"

namespace veltrane::helm {
namespace {

constexpr std::string_view kProgram = "helm";

// "https://user:secret@host/" as "https://user:REDACTED@host/".
std::string MaskAddress(std::string text) {
  const size_t scheme = text.find("://");
  if (scheme == std::string::npos) return text;
  const size_t start = scheme + 3;
  const size_t end = std::min(text.find_first_of("/?#", start), text.size());
  const size_t at = text.rfind('@', end);
  if (at == std::string::npos || at < start) return text;
  const size_t colon = text.find(':', start);
  if (colon == std::string::npos || colon > at) return text;
  return text.replace(colon + 1, at - colon - 1, log::kMask);
}

// The tool's pod connection, from the same service account that the server itself uses.
Result<env::Variables> InClusterEnvironment() {
  const auto config = TRY(kube::InClusterConfig());
  std::string_view token = config.authorization;
  token.remove_prefix(std::min(token.size(), std::string_view("Bearer ").size()));
  return env::Variables{{"HELM_KUBEAPISERVER", config.endpoint.server.Text()},
                        {"HELM_KUBECAFILE", kube::kServiceAccountCa},
                        {"HELM_KUBETOKEN", std::string(token)}};
}

Result<std::string> Run(const Context& context, Arguments arguments, std::string input,
                        env::Variables environment) {
  const std::string shown = ShownArguments(arguments);
  log::With({{"cmd", shown}}).Debug("running helm command");
  auto completion = RunProcess(context, {.program = std::string(kProgram),
                                         .arguments = std::move(arguments),
                                         .environment = std::move(environment),
                                         .input = std::move(input)});
  if (!completion) {
    log::With({{"args", shown}}).Error("");
    return std::unexpected(Error{completion.error().message + ":"});
  }
  if (completion->failure.empty()) return std::move(completion->output);
  log::With({{"args", shown}}).Error(completion->error_output);
  return std::unexpected(Error{completion->failure + ":" + completion->error_output});
}

}  // namespace

Result<Scope> ScopeFor(const settings::Settings& settings,
                       const settings::PreferencesStore& preferences, std::string_view context,
                       std::string_view ns, const identity::Headers& caller) {
  Scope scope{.context = std::string(context),
              .ns = std::string(ns),
              .caller = caller,
              .in_cluster = settings.in_cluster};
  if (scope.in_cluster) {
    scope.environment = TRY(InClusterEnvironment());
  } else {
    const auto files = preferences.ReadPreferences().KubeconfigPaths();
    scope.environment["KUBECONFIG"] = fmt::format("{}", fmt::join(files, ":"));
  }
  return scope;
}

Arguments PrepareArgs(const Scope& scope, Arguments arguments) {
  if (scope.ns.empty()) {
    arguments.emplace_back("--all-namespaces");
  } else {
    arguments.insert(arguments.end(), {"--namespace", scope.ns});
  }
  if (!scope.in_cluster) arguments.insert(arguments.end(), {"--kube-context", scope.context});
  if (!scope.caller.as.empty()) {
    arguments.insert(arguments.end(), {"--kube-as-user", scope.caller.as});
    for (auto& group : scope.caller.Groups()) {
      if (!group.empty()) arguments.insert(arguments.end(), {"--kube-as-group", std::move(group)});
    }
  }
  return arguments;
}

Result<std::string> ExecuteHelm(const Context& context, const Scope& scope, Arguments arguments) {
  return Run(context, PrepareArgs(scope, std::move(arguments)), "", scope.environment);
}

Result<std::string> ExecuteWithInput(const Context& context, const Scope& scope, std::string input,
                                     Arguments arguments) {
  return Run(context, PrepareArgs(scope, std::move(arguments)), std::move(input),
             scope.environment);
}

Result<std::string> Execute(const Context& context, Arguments arguments) {
  return Run(context, std::move(arguments), "", {});
}

Status Positional(std::string_view what, std::string_view value) {
  if (value.starts_with('-')) return Fail("{} {} must not begin with \"-\"", what, Quote(value));
  return {};
}

std::string ShownArguments(const Arguments& arguments) {
  std::vector<std::string> shown;
  shown.reserve(arguments.size());
  for (const auto& argument : arguments) {
    const bool secret = !shown.empty() && arguments[shown.size() - 1] == "--password";
    shown.push_back(secret ? std::string(log::kMask) : MaskAddress(argument));
  }
  return fmt::format("[{}]", fmt::join(shown, " "));
}

}  // namespace veltrane::helm
