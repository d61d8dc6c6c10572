#include "services/helm/runner.h"

#include <algorithm>
#include <utility>

#include <fmt/ranges.h>

#include "base/log.h"
#include "base/process.h"
#include "base/text.h"
#include "kube/config/in_cluster.h"

namespace veltrane::helm {
namespace {

constexpr std::string_view kProgram = "helm";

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
                        env::Variables environment, const Secrets& secrets) {
  const std::string shown = ShownArguments(arguments, secrets);
  log::With({{"cmd", shown}}).Debug("running helm command");
  auto completion = RunProcess(context, {.program = std::string(kProgram),
                                         .arguments = std::move(arguments),
                                         .environment = std::move(environment),
                                         .input = std::move(input)});
  if (!completion) {
    log::With({{"args", shown}}).Error("");
    return std::unexpected(Error{secrets.Mask(completion.error().message + ":")});
  }
  if (completion->failure.empty()) return secrets.Mask(std::move(completion->output));
  const std::string errors = secrets.Mask(std::move(completion->error_output));
  log::With({{"args", shown}}).Error(errors);
  return std::unexpected(Error{completion->failure + ":" + errors});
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

Result<std::string> ExecuteHelm(const Context& context, const Scope& scope, Arguments arguments,
                                const Secrets& secrets) {
  return Run(context, PrepareArgs(scope, std::move(arguments)), "", scope.environment, secrets);
}

Result<std::string> ExecuteWithInput(const Context& context, const Scope& scope, std::string input,
                                     Arguments arguments, const Secrets& secrets) {
  return Run(context, PrepareArgs(scope, std::move(arguments)), std::move(input), scope.environment,
             secrets);
}

Result<std::string> Execute(const Context& context, Arguments arguments, const Secrets& secrets) {
  return Run(context, std::move(arguments), "", {}, secrets);
}

Result<std::string> ExecuteWithInput(const Context& context, std::string input, Arguments arguments,
                                     const Secrets& secrets) {
  return Run(context, std::move(arguments), std::move(input), {}, secrets);
}

Status Positional(std::string_view what, std::string_view value, const Secrets& secrets) {
  if (!value.starts_with('-')) return {};
  return Fail("{} {} must not begin with \"-\"", what, Quote(secrets.Mask(std::string(value))));
}

std::string ShownArguments(const Arguments& arguments, const Secrets& secrets) {
  std::vector<std::string> shown;
  shown.reserve(arguments.size());
  for (const auto& argument : arguments) {
    const bool secret = !shown.empty() && arguments[shown.size() - 1] == "--password";
    shown.push_back(secret ? std::string(log::kMask) : secrets.Mask(argument));
  }
  return fmt::format("[{}]", fmt::join(shown, " "));
}

}  // namespace veltrane::helm
