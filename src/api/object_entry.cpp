#include "api/object_entry.h"

namespace veltrane::api {

log::Entry ObjectEntry(const Call& call, const QueryParams& query, const log::Fields& more) {
  log::Fields fields{{"context", query.context},
                     {"namespace", query.ns},
                     {"kind", call.Param("kind")},
                     {"name", call.Param("name")}};
  fields.insert(fields.end(), more.begin(), more.end());
  return call.Log(std::move(fields));
}

}  // namespace veltrane::api
