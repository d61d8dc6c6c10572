// The helm tool, run once per operation. Every value is one argument, nothing passes through a
// shell, and a failed run becomes an error that carries the tool's own error text:
//
//   exit status 1:Error: release: not found\n
//
// The tool reads its chart repositories from the environment table, and its cluster from the
// scope of a release command. What it prints, and every line logged of a run, passes through the
// run's Secrets (secrets.h). A run ends when its context does: the tool is killed, with what it
// has started. Runs of different requests may overlap; nothing here is shared.
#pragma once

#include <string>
#include <vector>

#include "base/context.h"
#include "base/environment.h"
#include "base/record_json.h"
#include "base/result.h"
#include "services/helm/secrets.h"
#include "services/identity/headers.h"
#include "services/settings/preferences.h"

namespace veltrane::helm {

using Arguments = std::vector<std::string>;

// Where a release command acts, and as whom.
struct Scope {
  // Given as "--kube-context", except in in-cluster mode.
  std::string context;
  // Empty: every namespace.
  std::string ns;
  identity::Headers caller;
  bool in_cluster = false;
  // Set for the child alone. In kubeconfig mode KUBECONFIG names the preferences' files, so that
  // the tool finds the context on screen and no namesake in its own default file. In in-cluster
  // mode it is the pod's connection, which the identity options would make the tool forget; the
  // token travels here rather than in an argument, so that it is never logged.
  env::Variables environment;
};

// The scope of a release command for the context and the caller: in in-cluster mode the pod's
// connection, otherwise the kubeconfig files that `preferences` name at this moment. Fails when
// the connection it would give the tool cannot be read.
Result<Scope> ScopeFor(const settings::Settings& settings,
                       const settings::PreferencesStore& preferences, std::string_view context,
                       std::string_view ns, const identity::Headers& caller);

// `arguments`, then "--namespace" and the namespace or "--all-namespaces", then "--kube-context"
// and the context unless in in-cluster mode, then the caller as "--kube-as-user" and each of
// their non-empty groups as "--kube-as-group".
Arguments PrepareArgs(const Scope& scope, Arguments arguments);

// A release command: runs helm with PrepareArgs, with empty standard input. Its output, its
// error and the lines that it logs are masked with `secrets`, the passwords that the caller gave
// for the call.
Result<std::string> ExecuteHelm(const Context& context, const Scope& scope, Arguments arguments,
                                const Secrets& secrets = {});

// A release command that reads `input` from its standard input.
Result<std::string> ExecuteWithInput(const Context& context, const Scope& scope, std::string input,
                                     Arguments arguments, const Secrets& secrets);

// A chart or repository command: the arguments alone, with empty standard input.
Result<std::string> Execute(const Context& context, Arguments arguments,
                            const Secrets& secrets = {});

// A chart or repository command that reads `input` from its standard input, where a secret goes
// that every local user could read on the command line.
Result<std::string> ExecuteWithInput(const Context& context, std::string input, Arguments arguments,
                                     const Secrets& secrets);

// Fails when `value`, which comes from a request and stands where the tool reads no option,
// would be read as one. The error quotes it masked with `secrets`.
Status Positional(std::string_view what, std::string_view value, const Secrets& secrets = {});

// The output of a command that prints a JSON list. Anything else is a failure. An entry of the
// wrong shape, or with a value of the wrong type, keeps what fits.
template <IsRecord T>
Result<std::vector<T>> DecodeList(std::string_view output) {
  const auto parsed = ParseJson(output);
  if (!parsed || !parsed->is_array()) return Fail("helm printed no JSON list: {}", Quote(output));
  std::vector<T> list;
  (void)DecodeInto(*parsed, list);
  return list;
}

// The arguments as the log shows them: the value after "--password" as the mask, and each of the
// others masked with `secrets`.
std::string ShownArguments(const Arguments& arguments, const Secrets& secrets = {});

}  // namespace veltrane::helm
