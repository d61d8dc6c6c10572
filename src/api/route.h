// A route is declared once. The router, the access checks and the API document all read that.
//
// What a route binds is what its handler takes. After the Call, a handler's parameters are its
// records: a record is the query, a Body<T> the JSON body, which comes after it. The route binds
// them in that order before the handler runs, answers one that does not bind with 400 "model
// validation error", and documents the very records that the handler is given:
//
//   Reply CreateNamespace(Call& call, const QueryParams& query,
//                         const Body<cluster::Namespace>& form);
#pragma once

#include <algorithm>
#include <deque>
#include <functional>
#include <tuple>

#include "api/call.h"
#include "api/schema.h"

namespace veltrane::api {

// A body record among a handler's parameters. It is the record.
template <typename T>
struct Body : T {};

// The body as any Kubernetes object, which the handler takes whole (see Deferred). Its text is
// known to parse within its budget (JsonBudget), as the handler's own parse of it will.
struct ObjectBody {
  std::string text;
};

// A record that the handler binds itself, with Bind(), for a route that logs, refuses or connects
// before it looks at what it was sent. It binds by the route's rules and answers as they do.
// Deferred<Body<T>> is a body, Deferred<ObjectBody> the object of a route that connects first.
// Borrows the request: it lives as long as the handler runs.
template <typename T>
class Deferred;

struct Route;

// A handler with its records bound, as RouteTable makes it from the one that a feature writes.
using Handler = std::function<Reply(Call& call, const Route& route)>;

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

// The options can be chained.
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

  // What every route that acts on a cluster binds beside its query, which names the context: the
  // identity headers.
  Route& Cluster();

  // A malformed pair of the query is skipped on a GET too, as on every other method, instead of
  // refusing the query.
  Route& SkipBadPairs();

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
  // Documented once each, as they are first declared.
  std::vector<QueryKey> query;
  std::optional<BodySchema> body;
  Call::BadPairs bad_pairs = Call::BadPairs::kRefused;
};

namespace route_detail {

template <typename T>
struct Tag {};

// Binds one record by the route's rules.
struct Binder {
  template <typename T>
  static Checked<T> Bind(Call& call, const Route& route, Tag<T>) {
    return call.BindQuery<T>(route.bad_pairs);
  }
  template <typename T>
  static Checked<Body<T>> Bind(Call& call, const Route&, Tag<Body<T>>) {
    return Body<T>{TRY(call.BindBody<T>())};
  }
  static Checked<ObjectBody> Bind(Call& call, const Route&, Tag<ObjectBody>) {
    return ObjectBody{TRY(call.ObjectText())};
  }
};

// A parameter as it is handed to the handler: bound, or to be bound.
template <typename T>
Checked<T> Take(Call& call, const Route& route, Tag<T>) {
  return Binder::Bind(call, route, Tag<T>());
}
template <typename T>
Checked<Deferred<T>> Take(Call& call, const Route& route, Tag<Deferred<T>>) {
  return Deferred<T>(call, route);
}

// Binds the parameters that are left, one by one, and then runs the handler with them all.
template <typename F, typename... Taken>
Reply Run(const F& handler, Call& call, const Route&, std::tuple<>*, Taken&&... taken) {
  return handler(call, std::forward<Taken>(taken)...);
}
template <typename F, typename Next, typename... Rest, typename... Taken>
Reply Run(const F& handler, Call& call, const Route& route, std::tuple<Next, Rest...>*,
          Taken&&... taken) {
  auto next = TRY(Take(call, route, Tag<Next>()));
  return Run(handler, call, route, static_cast<std::tuple<Rest...>*>(nullptr),
             std::forward<Taken>(taken)..., std::move(next));
}

// Adds what a parameter binds to the route's entry in the API document.
template <typename T>
void Describe(Route& route, Tag<T>) {
  static_assert(IsRecord<T>, "a handler takes the Call, and then the records that it is sent");
  const T sample{};
  ForEachField(sample, [&]<typename M>(const auto& field, const M&) {
    const auto same = [&](const Route::QueryKey& listed) { return listed.key == field.key; };
    if (std::ranges::any_of(route.query, same)) return;
    route.query.push_back(
        {field.key, field.description, kSchemaType<Unwrapped<M>>, field.required || field.numeric});
  });
}
template <typename T>
void Describe(Route& route, Tag<Body<T>>) {
  route.body = {T::kRecord.name, SchemaOf<T>};
}
inline void Describe(Route& route, Tag<ObjectBody>) {
  route.body = {"object", SchemaOf<json::object>};
}
template <typename T>
void Describe(Route& route, Tag<Deferred<T>>) {
  Describe(route, Tag<T>());
}

// Whether a parameter is a body, which binds after the query.
template <typename T>
inline constexpr bool kIsBody = false;
template <typename T>
inline constexpr bool kIsBody<Body<T>> = true;
template <>
inline constexpr bool kIsBody<ObjectBody> = true;
template <typename T>
inline constexpr bool kIsBody<Deferred<T>> = kIsBody<T>;

template <typename... P>
constexpr bool QueryBeforeBody(std::tuple<P...>*) {
  constexpr bool kBodies[] = {kIsBody<P>..., true};
  return std::ranges::is_sorted(kBodies);
}

// The parameters of a function, or of a lambda's call, after the Call.
template <typename F>
struct Signature : Signature<decltype(&F::operator())> {};
template <typename R, typename... P>
struct Signature<R (*)(Call&, P...)> {
  using Parameters = std::tuple<std::remove_cvref_t<P>...>;
};
template <typename L, typename R, typename... P>
struct Signature<R (L::*)(Call&, P...) const> : Signature<R (*)(Call&, P...)> {};

}  // namespace route_detail

template <typename T>
class Deferred {
 public:
  Deferred(Call& call, const Route& route) : call_(call), route_(route) {}

  Checked<T> Bind() const {
    return route_detail::Binder::Bind(call_, route_, route_detail::Tag<T>());
  }

 private:
  Call& call_;
  const Route& route_;
};

//   routes.Put("/nodes/:name/cordon", CordonNode, {"nodes", "Cordon or uncordon a node"})
//       .Cluster();
class RouteTable {
 public:
  // `handler` is a function, or a lambda that captures, of the Call and then its records.
  template <typename F>
  Route& Get(std::string path, F handler, About about) {
    return Add<F>("GET", std::move(path), std::move(handler), std::move(about));
  }
  template <typename F>
  Route& Post(std::string path, F handler, About about) {
    return Add<F>("POST", std::move(path), std::move(handler), std::move(about));
  }
  template <typename F>
  Route& Put(std::string path, F handler, About about) {
    return Add<F>("PUT", std::move(path), std::move(handler), std::move(about));
  }
  template <typename F>
  Route& Delete(std::string path, F handler, About about) {
    return Add<F>("DELETE", std::move(path), std::move(handler), std::move(about));
  }

  const std::deque<Route>& routes() const { return routes_; }

 private:
  template <typename F>
  Route& Add(std::string_view method, std::string path, F handler, About about) {
    using Parameters = typename route_detail::Signature<F>::Parameters;
    static_assert(route_detail::QueryBeforeBody(static_cast<Parameters*>(nullptr)),
                  "a handler takes its query before its body, the order in which they bind");
    Route& route = routes_.emplace_back(method, std::move(path), Handler(), std::move(about));
    [&]<typename... P>(std::tuple<P...>*) {
      (route_detail::Describe(route, route_detail::Tag<P>()), ...);
    }(static_cast<Parameters*>(nullptr));
    route.handler = [handler = std::move(handler)](Call& call, const Route& bound) {
      return route_detail::Run(handler, call, bound, static_cast<Parameters*>(nullptr));
    };
    return route;
  }

  std::deque<Route> routes_;
};

}  // namespace veltrane::api
