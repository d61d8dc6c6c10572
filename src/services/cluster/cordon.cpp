#include "services/cluster/cordon.h"

namespace veltrane::cluster {

using kube::Request;

Result<RawJson> CordonNode(const Context& context, const kube::Client& client,
                           std::string_view name) {
  auto node = TRY(client.Fetch(context, Request::Get(kube::kNodes, "", name)));
  json::object& spec = ObjectAt(node, {"spec"});
  if (JsonView(spec)["unschedulable"].Bool()) {
    spec.stable_erase("unschedulable");
  } else {
    spec["unschedulable"] = true;
  }
  return client.RelayTyped(context, Request::Update(kube::kNodes, "", name, WriteJson(node)));
}

}  // namespace veltrane::cluster
