#include "kube/auth/exec_credentials.h"

#include "base/process.h"
#include "base/record_json.h"
#include "base/text.h"
#include "base/turnstile.h"
#include "base/yaml.h"

namespace veltrane::kube {
namespace {

constexpr size_t kMostSlots = 1024;

Result<std::string> RunPlugin(const Context& context, const ExecPlugin& plugin) {
  if (!LookPath(plugin.command)) {
    return Fail("executable {} not found{}{}", plugin.command,
                plugin.install_hint.empty() ? "" : "\n\n", plugin.install_hint);
  }
  json::object spec{{"interactive", false}};
  if (!plugin.cluster_info.empty()) spec["cluster"] = plugin.cluster_info;
  Command command{plugin.command, plugin.arguments, plugin.environment};
  command.environment["KUBERNETES_EXEC_INFO"] = WriteJson(
      json::object{{"kind", "ExecCredential"}, {"apiVersion", plugin.api_version}, {"spec", spec}});

  auto run = TRY(RunProcess(context, command));
  if (run.failure.empty()) return std::move(run.output);
  // Nobody sees this process's terminal, and the command's complaint says how to log in again.
  return Fail("executable {} failed with {}: {}", plugin.command, run.failure,
              Trim(run.error_output));
}

Result<ExecCredential> ReadCredential(const std::string& output, const ExecPlugin& plugin) {
  auto parsed = ParseJson(output);
  if (!parsed) parsed = ParseYaml(output, Scalars::kText);
  if (!parsed || !parsed->is_object())
    return Fail("the output of {} is no ExecCredential", plugin.command);
  const JsonView printed = *parsed;
  if (printed["apiVersion"].TextView() != plugin.api_version) {
    return Fail("plugin is configured to use API version {}, plugin returned version {}",
                plugin.api_version, printed["apiVersion"].TextView());
  }
  const JsonView status = printed["status"];
  ExecCredential credential{status["token"].Text(), status["clientCertificateData"].Text(),
                            status["clientKeyData"].Text(),
                            ParseTimestamp(status["expirationTimestamp"].TextView())};
  if (credential.token.empty() && credential.certificate.empty()) {
    return Fail("plugin didn't return a token or cert/key pair");
  }
  const http::TlsSettings tls{.certificate = credential.certificate, .key = credential.key};
  TRY(tls.Check());
  return credential;
}

Result<ExecCredentials::Shared> Obtain(const Context& context, const ExecPlugin& plugin) {
  const auto output = TRY(RunPlugin(context, plugin));
  auto credential = TRY(ReadCredential(output, plugin));
  return std::make_shared<const ExecCredential>(std::move(credential));
}

}  // namespace

struct ExecCredentials::Slot {
  bool IsUsable() const {
    return outcome && *outcome && (!(*outcome)->expiry || Now() < (*outcome)->expiry);
  }

  Turnstile running;
  // Of the last run; a null credential before the first and after a rejection.
  Result<Shared> outcome;
  uint64_t runs = 0;
};

Result<ExecCredentials::Shared> ExecCredentials::Get(const Context& context, const Config& config) {
  const auto slot = SlotOf(config);
  std::unique_lock lock(mutex_);
  if (slot->IsUsable()) return slot->outcome;
  const uint64_t runs_seen = slot->runs;
  lock.unlock();

  const auto turn = TRY(slot->running.Enter(context));
  lock.lock();
  if (slot->runs != runs_seen && (!slot->outcome || *slot->outcome)) return slot->outcome;
  lock.unlock();

  auto outcome = Explain("getting credentials: exec", Obtain(context, *config.exec));
  // A run that was cut short says nothing to those who still wait.
  if (!outcome && context.Done()) return outcome;
  lock.lock();
  ++slot->runs;
  return slot->outcome = std::move(outcome);
}

void ExecCredentials::Reject(const Config& config, const Shared& credential) {
  const auto slot = SlotOf(config);
  const std::lock_guard lock(mutex_);
  if (slot->outcome && *slot->outcome == credential) slot->outcome = nullptr;
}

std::shared_ptr<ExecCredentials::Slot> ExecCredentials::SlotOf(const Config& config) {
  const ExecPlugin& plugin = *config.exec;
  json::object environment;
  for (const auto& [name, value] : plugin.environment) environment[name] = value;
  const std::string key =
      WriteJson(json::array{config.endpoint.server.Authority(), plugin.api_version, plugin.command,
                            ToJson(plugin.arguments), environment, plugin.cluster_info});

  const std::lock_guard lock(mutex_);
  if (slots_.size() >= kMostSlots && !slots_.contains(key)) slots_.clear();
  auto& slot = slots_[key];
  if (!slot) slot = std::make_shared<Slot>();
  return slot;
}

}  // namespace veltrane::kube
