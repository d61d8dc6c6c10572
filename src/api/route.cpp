#include "api/route.h"

namespace veltrane::api {

Route& Route::Identity() {
  identity = true;
  return *this;
}

Route& Route::Cluster() { return Identity(); }

Route& Route::SkipBadPairs() {
  bad_pairs = Call::BadPairs::kSkipped;
  return *this;
}

Route& Route::In(Group other) {
  group = other;
  return *this;
}

std::string Route::FullPath() const {
  if (group == Group::kRoot) return path;
  return (group == Group::kWs ? "/ws" : "/api") + path;
}

}  // namespace veltrane::api
