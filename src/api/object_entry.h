// The log entry of the routes that address one object as "/kind/:kind/:name".
#pragma once

#include "api/call.h"

namespace veltrane::api {

// The fields "context", "namespace", "kind" and "name", then `more`, then the caller's.
log::Entry ObjectEntry(const Call& call, const QueryParams& query, const log::Fields& more = {});

}  // namespace veltrane::api
