// A route is declared once. The router, the access checks and the API document all read that.
#pragma once

#include <deque>
#include <functional>

#include "api/call.h"
#include "api/schema.h"

namespace veltrane::api {

using Handler = std::function<Reply(Call&)>;

// Where a route lies, and so which checks stand before it.
enum class Group {
  kRoot,          // no prefix, no checks, and not in the API document
  kApi,           // "/api": the token, and in web mode the caller's identity
  kApiTokenOnly,  // "/api": the token alone
  kWs,            // "/ws": like kApi, but the token counts in the query only
};

// What the API document says of a route.
struct About {
  std::string tag;
  std::string summary;
};

// The methods declare what the handler binds, and can be chained.
struct Route {
  struct QueryKey {
    std::string_view key;
    std::string_view description;
    std::string_view type = "string";
    bool required = false;
  };
  struct BodySchema {
    std::string_view name;
    json::object (*describe)(json::object& definitions);
  };

  // The identity headers.
  Route& Identity();

  // One query key, or those of a record. A key is documented once, as it is first declared.
  Route& Query(QueryKey key);
  template <IsRecord T>
  Route& Query() {
    const T sample{};
    ForEachField(sample, [&]<typename M>(const auto& field, const M&) {
      Query({field.key, field.description, kSchemaType<Unwrapped<M>>,
             field.required || field.numeric});
    });
    return *this;
  }

  // What every route that acts on a cluster binds.
  template <IsRecord T = QueryParams>
  Route& Cluster() {
    return Identity().Query<T>();
  }

  // A record as the body, or any Kubernetes object.
  template <IsRecord T>
  Route& Body() {
    body = {T::kRecord.name, SchemaOf<T>};
    return *this;
  }
  Route& ObjectBody();

  // Moves the route out of Group::kApi.
  Route& In(Group other);

  // With the group's prefix.
  std::string FullPath() const;

  std::string_view method;
  std::string path;
  Handler handler;
  About about;
  Group group = Group::kApi;
  bool identity = false;
  std::vector<QueryKey> query;
  std::optional<BodySchema> body;
};

//   routes.Put("/nodes/:name/cordon", CordonNode, {"nodes", "Cordon or uncordon a
//   node"}).Cluster();
class RouteTable {
 public:
  Route& Get(std::string path, Handler handler, About about);
  Route& Post(std::string path, Handler handler, About about);
  Route& Put(std::string path, Handler handler, About about);
  Route& Delete(std::string path, Handler handler, About about);

  const std::deque<Route>& routes() const { return routes_; }

 private:
  std::deque<Route> routes_;
};

}  // namespace veltrane::api
