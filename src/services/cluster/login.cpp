#include "services/cluster/login.h"

namespace veltrane::cluster {

Status Login(const Context& context, const kube::Client& client) {
  TRY(client.Relay(context, kube::Request::Path({"version"})));
  return {};
}

}  // namespace veltrane::cluster
