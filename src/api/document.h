// The API document.
#pragma once

#include "api/route.h"

namespace veltrane::api {

// A Swagger 2.0 description of the routes under "/api" and "/ws", as JSON.
std::string ReadDoc(const RouteTable& table);

}  // namespace veltrane::api
