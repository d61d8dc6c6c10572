/*
 * Moves the replica count of a workload up or down by one through its "scale" subresource. Each
 * call reads the scale, changes spec.replicas and writes it back, so the count is relative to what
 * was just read.
 */
#include "services/cluster/scaling.h"

#include "base/log.h"
#include "kube/scale.h"
#include "services/cluster/kinds.h"

namespace veltrane::cluster {
namespace {

using kube::Request;

Status Rescale(const Context& context, const kube::Client& client, kube::Resource resource,
               std::string_view ns, std::string_view name, int step) {
  auto read = TRY(client.Fetch(context, Request::Get(resource, ns, name).Subresource("scale")));
  auto scale = TRY(kube::ConvertToScale(std::move(read)));
  const int64_t replicas = JsonView(scale)["spec"]["replicas"].Int();
  // A step down stops at zero: 1 becomes 0, and 0 stays 0. The unchanged scale is written all the
  // same, so a failure to write is still reported.
  ObjectAt(scale, {"spec"})["replicas"] = step < 0 && replicas <= 0 ? replicas : replicas + step;
  // The answer is dropped, and only its failure matters.
  TRY(client.Relay(context,
                   Request::Update(resource, ns, name, WriteJson(scale)).Subresource("scale")));
  return {};
}

}  // namespace

Status ScaleUp(const Context& context, const kube::Client& client, std::string_view plural,
               std::string_view ns, std::string_view name) {
  // Only scaling up logs "resources", kept as clients know it.
  log::With({{"kind", plural}}).Info("resources");
  return Rescale(context, client, GetRestClient(plural), ns, name, 1);
}

Status ScaleDown(const Context& context, const kube::Client& client, std::string_view plural,
                 std::string_view ns, std::string_view name) {
  return Rescale(context, client, GetRestClient(plural), ns, name, -1);
}

}  // namespace veltrane::cluster
