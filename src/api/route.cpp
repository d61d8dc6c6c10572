#include "api/route.h"

#include <algorithm>

namespace veltrane::api {

Route& Route::Identity() {
  identity = true;
  return *this;
}

Route& Route::Query(QueryKey key) {
  const auto same = [&](const QueryKey& listed) { return listed.key == key.key; };
  if (std::ranges::none_of(query, same)) query.push_back(key);
  return *this;
}

Route& Route::ObjectBody() {
  body = {"object", SchemaOf<json::object>};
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

Route& RouteTable::Get(std::string path, Handler handler, About about) {
  return routes_.emplace_back("GET", std::move(path), std::move(handler), std::move(about));
}

Route& RouteTable::Post(std::string path, Handler handler, About about) {
  return routes_.emplace_back("POST", std::move(path), std::move(handler), std::move(about));
}

Route& RouteTable::Put(std::string path, Handler handler, About about) {
  return routes_.emplace_back("PUT", std::move(path), std::move(handler), std::move(about));
}

Route& RouteTable::Delete(std::string path, Handler handler, About about) {
  return routes_.emplace_back("DELETE", std::move(path), std::move(handler), std::move(about));
}

}  // namespace veltrane::api
