/*
 * Reads a workload, edits its pod template in memory and sends the whole object back.
 * ChangeTemplate does the reading, the check and the writing, while Restart and UpdateImages only
 * hand it the edit. An edit cannot report an error: one that finds nothing to change leaves the
 * object as it was, and the update is sent all the same.
 */
#include "services/forms/rollout.h"

#include "base/timestamp.h"

namespace veltrane::forms {
namespace {

constexpr std::string_view kRestartedAt = "kubectl.kubernetes.io/restartedAt";

Result<RawJson> ChangeTemplate(const Context& context, const kube::Client& client,
                               kube::Resource resource, std::string_view ns, std::string_view name,
                               std::invocable<json::object&> auto change) {
  auto object = TRY(client.Fetch(context, kube::Request::Get(resource, ns, name)));
  // Checked before the edit, so that an answer without a template is never written back.
  if (!JsonView(object)["spec"]["template"].IsObject()) {
    return Fail("cannot decode the server's answer: no pod template");
  }
  change(ObjectAt(object, {"spec", "template"}));
  // The object still carries the resourceVersion it was read with, by which the API server notices
  // a change made in between.
  return client.RelayTyped(context, kube::Request::Update(resource, ns, name, WriteJson(object)));
}

}  // namespace

Result<RawJson> Restart(const Context& context, const kube::Client& client, kube::Resource resource,
                        std::string_view ns, std::string_view name) {
  return ChangeTemplate(context, client, resource, ns, name, [](json::object& pod) {
    // The annotation must be on the template, not on the workload: only a changed template starts
    // a rollout.
    ObjectAt(pod, {"metadata", "annotations"})[kRestartedAt] = FormatLocalTimestamp(Now());
  });
}

Result<RawJson> UpdateImages(const Context& context, const kube::Client& client,
                             std::string_view ns, std::string_view name,
                             const UpdateVersion& update) {
  return ChangeTemplate(context, client, kube::kDeployments, ns, name, [&](json::object& pod) {
    if (!JsonView(pod)["spec"]["containers"].IsArray()) return;
    for (json::value& container : ObjectAt(pod, {"spec"})["containers"].get_array()) {
      const auto found = update.containers.find(JsonView(container)["name"].Text());
      if (found == update.containers.end() || found->second.empty()) continue;
      if (auto* members = container.if_object()) (*members)["image"] = found->second;
    }
  });
}

}  // namespace veltrane::forms
