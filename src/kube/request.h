// Requests to an API server. Building one is pure; kube::Client sends it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "http/client/client.h"
#include "kube/resource.h"

namespace veltrane::kube {

// What narrows a list or a watch. Empty texts are not sent.
struct ListOptions {
  std::string label_selector;
  std::string field_selector;
  std::string resource_version;
};

// The field selector "<field>=<value>", with the value escaped.
std::string FieldEquals(std::string_view field, std::string_view value);

// An empty namespace `ns` means none, or all. A resource of the whole cluster is addressed without
// one, whatever `ns` is, so that a caller need not know which kinds live in namespaces. Names from
// outside are safe to pass: one that could change the path makes Build fail.
//
//   Request::Get(kDeployments, ns, name).Subresource("scale")
class Request {
 public:
  static Request List(Resource resource, std::string_view ns, const ListOptions& options = {});
  static Request Get(Resource resource, std::string_view ns, std::string_view name);
  static Request Create(Resource resource, std::string_view ns, std::string json);
  static Request Update(Resource resource, std::string_view ns, std::string_view name,
                        std::string json);
  static Request JsonPatch(Resource resource, std::string_view ns, std::string_view name,
                           std::string json);
  static Request Delete(Resource resource, std::string_view ns, std::string_view name);
  // Any method on one object, without a body.
  static Request Object(std::string_view method, Resource resource, std::string_view ns,
                        std::string_view name);
  // A GET of a path outside the resources, such as {"version"} or {"apis", group, version}.
  static Request Path(std::initializer_list<std::string_view> segments);

  // Adds one segment to the path.
  Request&& Subresource(std::string_view segment) &&;
  // Adds a query parameter, unless `value` is empty.
  Request&& Parameter(std::string_view key, std::string_view value) &&;
  // Adds the key once for each value, empty ones included.
  Request&& Parameters(std::string_view key, const std::vector<std::string>& values) &&;
  Request&& Header(std::string_view name, std::string_view value) &&;
  // Replaces the media types asked for, which are "application/json, */*".
  Request&& Accept(std::string_view types) &&;
  // Makes a list the watch of that list, which shares a connection with other watches where the
  // server offers HTTP/2.
  Request&& Watching() &&;
  // Marks an answer that trickles in for as long as it is read, such as a followed log.
  Request&& LongLived() &&;

  Result<http::ClientRequest> Build() const;

  // What it does, such as "get deployments.apps web"; empty when it addresses no resource.
  std::string Describe() const;

 private:
  Request(std::string_view method, Resource resource, std::string_view ns);

  void Append(std::string_view what, std::string_view segment);
  Request&& Body(std::string_view type, std::string content) &&;

  http::ClientRequest request_;
  http::Query query_;
  std::string subject_;
  Status valid_;
};

}  // namespace veltrane::kube
