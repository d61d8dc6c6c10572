// The road of every request: routing, the request log, the panic guard, the access checks, and
// then one handler.
#pragma once

#include "api/access.h"

namespace veltrane::api {

// Never changes once it is made, so all threads share it.
class Gateway {
 public:
  // `services` must outlive the gateway.
  Gateway(Services& services, RouteTable table);

  void Handle(http::Exchange& exchange) const;

 private:
  Services& services_;
  const RouteTable table_;
  http::Router router_;
};

}  // namespace veltrane::api
