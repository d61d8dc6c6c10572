#include "kube/request.h"

#include "base/text.h"

namespace veltrane::kube {
namespace {

constexpr std::string_view kJson = "application/json";

Status CheckSegment(std::string_view what, std::string_view segment) {
  if (segment.empty()) return Fail("{} may not be empty", what);
  std::vector<std::string> faults;
  if (segment == "." || segment == "..") faults.push_back(fmt::format("may not be '{}'", segment));
  for (const char c : {'/', '%'}) {
    if (segment.contains(c)) faults.push_back(fmt::format("may not contain '{}'", c));
  }
  if (faults.empty()) return {};
  return Fail("invalid {} {}: [{}]", what, Quote(segment), Join(faults, " "));
}

}  // namespace

std::string FieldEquals(std::string_view field, std::string_view value) {
  std::string selector = fmt::format("{}=", field);
  for (const char c : value) {
    if (c == '\\' || c == ',' || c == '=') selector += '\\';
    selector += c;
  }
  return selector;
}

Request::Request(std::string_view method, Resource resource, std::string_view ns)
    : request_{.method = std::string(method), .headers = {{"Accept", "application/json, */*"}}},
      subject_(resource.plural) {
  if (!resource.group.empty()) {
    request_.target = "/apis";
    Append("API group", resource.group);
    subject_.append(".").append(resource.group);
  } else if (!resource.version.empty()) {
    request_.target = "/api";
  }
  if (!request_.target.empty()) Append("API version", resource.version);
  if (ns = resource.InScope(ns); !ns.empty()) {
    request_.target += "/namespaces";
    Append("namespace", ns);
  }
  Append("resource", resource.plural);
}

void Request::Append(std::string_view what, std::string_view segment) {
  if (valid_) valid_ = CheckSegment(what, segment);
  request_.target.append("/").append(http::EscapePathSegment(segment));
}

Request Request::List(Resource resource, std::string_view ns, const ListOptions& options) {
  return Request("GET", resource, ns)
      .Parameter("labelSelector", options.label_selector)
      .Parameter("fieldSelector", options.field_selector)
      .Parameter("resourceVersion", options.resource_version);
}

Request Request::Object(std::string_view method, Resource resource, std::string_view ns,
                        std::string_view name) {
  Request request(method, resource, ns);
  request.Append("resource name", name);
  request.subject_.append(" ").append(name);
  return request;
}

Request Request::Get(Resource resource, std::string_view ns, std::string_view name) {
  return Object("GET", resource, ns, name);
}

Request Request::Create(Resource resource, std::string_view ns, std::string json) {
  return Request("POST", resource, ns).Body(kJson, std::move(json));
}

Request Request::Update(Resource resource, std::string_view ns, std::string_view name,
                        std::string json) {
  return Object("PUT", resource, ns, name).Body(kJson, std::move(json));
}

Request Request::JsonPatch(Resource resource, std::string_view ns, std::string_view name,
                           std::string json) {
  return Object("PATCH", resource, ns, name).Body("application/json-patch+json", std::move(json));
}

Request Request::Delete(Resource resource, std::string_view ns, std::string_view name) {
  return Object("DELETE", resource, ns, name);
}

Request Request::Path(std::initializer_list<std::string_view> segments) {
  Request request("GET", {.plural = *segments.begin()}, "");
  for (const auto segment : std::span(segments).subspan(1)) request.Append("path segment", segment);
  request.subject_.clear();
  return request;
}

Request&& Request::Subresource(std::string_view segment) && {
  Append("subresource", segment);
  return std::move(*this);
}

Request&& Request::Parameter(std::string_view key, std::string_view value) && {
  if (!value.empty()) query_.Add(key, value);
  return std::move(*this);
}

Request&& Request::Parameters(std::string_view key, const std::vector<std::string>& values) && {
  for (const auto& value : values) query_.Add(key, value);
  return std::move(*this);
}

Request&& Request::Header(std::string_view name, std::string_view value) && {
  request_.headers.Add(name, value);
  return std::move(*this);
}

Request&& Request::Accept(std::string_view types) && {
  request_.headers.Set("Accept", types);
  return std::move(*this);
}

Request&& Request::Watching() && {
  request_.multiplexed = true;
  return std::move(*this).LongLived().Parameter("watch", "true");
}

Request&& Request::LongLived() && {
  request_.long_lived = true;
  return std::move(*this);
}

Request&& Request::Body(std::string_view type, std::string content) && {
  request_.body = std::move(content);
  return std::move(*this).Header("Content-Type", type);
}

Result<http::ClientRequest> Request::Build() const {
  TRY(valid_);
  http::ClientRequest request = request_;
  if (const std::string query = query_.Encode(); !query.empty()) request.target += "?" + query;
  return request;
}

std::string Request::Describe() const {
  return subject_.empty() ? "" : fmt::format("{} {}", ToLower(request_.method), subject_);
}

}  // namespace veltrane::kube
