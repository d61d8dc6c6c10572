#include "services/helm/runner.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <utility>

#include <fmt/ranges.h>

#include "base/log.h"
#include "base/process.h"
#include "base/text.h"
#include "kube/config/in_cluster.h"

namespace veltrane::helm {
namespace {

constexpr std::string_view kProgram = "helm";

// Where the password stands in `authority`, that of an address: in "user:secret@host", after the
// first ":" of the user part, which ends at the last "@". Nothing without a user part, or with an
// empty password or none.
std::optional<std::pair<size_t, size_t>> PasswordIn(std::string_view authority) {
  const size_t at = authority.rfind('@');
  const size_t colon = authority.find(':');
  if (at == std::string_view::npos || colon == std::string_view::npos || colon + 1 >= at) {
    return std::nullopt;
  }
  return std::pair{colon + 1, at - colon - 1};
}

// "https://user:secret@host/" as "https://user:REDACTED@host/": the argument is the address, and
// its authority ends at its path, query or fragment, whatever it holds before.
std::string MaskAddress(std::string text) {
  const size_t scheme = text.find("://");
  if (scheme == std::string::npos) return text;
  const size_t start = scheme + 3;
  const size_t end = std::min(text.find_first_of("/?#", start), text.size());
  if (const auto password = PasswordIn(std::string_view(text).substr(start, end - start))) {
    text.replace(start + password->first, password->second, log::kMask);
  }
  return text;
}

// What the authority of an address that the tool took may hold: a user part, in which ":" and
// "@" may stand too, and a host.
bool InAuthority(char c) {
  return IsDigit(c) || IsLetter(c) || std::string_view("-._~!$&'()*+,;=%:@[]").contains(c);
}

// The length of the authority at the start of `text`, where an address stands inside other text.
// A JSON escape ("\u0026" for "&") counts as the character it stands for.
size_t AuthorityLength(std::string_view text) {
  constexpr std::string_view kEscape = "\\u";
  constexpr size_t kEscapeLength = 6;
  size_t length = 0;
  while (length < text.size()) {
    const auto rest = text.substr(length);
    if (rest.starts_with(kEscape) && rest.size() >= kEscapeLength &&
        rest.substr(kEscape.size(), 4).find_first_not_of("0123456789abcdefABCDEF") ==
            std::string_view::npos) {
      length += kEscapeLength;
    } else if (InAuthority(rest.front())) {
      ++length;
    } else {
      break;
    }
  }
  return length;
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
  // The tool may repeat these whatever they hold.
  Arguments addresses;
  std::ranges::copy_if(arguments, std::back_inserter(addresses),
                       [](const std::string& argument) { return argument.contains("://"); });
  auto completion = RunProcess(context, {.program = std::string(kProgram),
                                         .arguments = std::move(arguments),
                                         .environment = std::move(environment),
                                         .input = std::move(input)});
  if (!completion) {
    log::With({{"args", shown}}).Error("");
    return std::unexpected(Error{completion.error().message + ":"});
  }
  if (completion->failure.empty()) return MaskPasswords(std::move(completion->output), addresses);
  const std::string errors = MaskPasswords(std::move(completion->error_output), addresses);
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

std::string MaskPasswords(std::string text, const Arguments& arguments) {
  for (const auto& argument : arguments) {
    if (auto shown = MaskAddress(argument); shown != argument) {
      text = ReplaceAll(text, argument, shown);
    }
  }
  // Built anew, so that many addresses in a long text cost no more than one pass.
  std::string masked;
  size_t copied = 0;
  for (size_t scheme = text.find("://"); scheme != std::string::npos;
       scheme = text.find("://", scheme)) {
    const size_t start = scheme + 3;
    const auto authority = std::string_view(text).substr(start);
    scheme = start + AuthorityLength(authority);
    if (const auto password = PasswordIn(authority.substr(0, scheme - start))) {
      masked.append(text, copied, start + password->first - copied).append(log::kMask);
      copied = start + password->first + password->second;
    }
  }
  if (copied == 0) return text;
  masked.append(text, copied);
  return masked;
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
