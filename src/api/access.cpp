#include "api/access.h"

#include "base/digest.h"
#include "services/identity/assertion.h"

namespace veltrane::api {
namespace {

constexpr std::string_view kGoogleUserHeader = "X-Goog-Authenticated-User-Email";

Verdict Deny(int status, std::string_view text, std::string_view log_message) {
  log::Fixed().Error(log_message);
  http::Response response = Json(json::object{{"error", text}});
  response.status = status;
  return std::unexpected(std::move(response));
}

Verdict UserNotValidated() { return Deny(422, "User not validated", "user not validated"); }

// A browser sends no "Origin" with what a page embeds or links to (an image, a script, a style
// sheet, a frame, a link, a fetch without CORS), but marks such a request of another site's page
// as "cross-site", and one of a page of the same site on another port as "same-site", since a port
// does not count: on loopback that may be the page of a port forward. Only a link followed to one
// of the root's pages, the API page or the health, is let through; older browsers send neither
// header, and other programs may send whatever they like.
Verdict CheckFetchSite(Group group, const http::HeaderList& headers) {
  constexpr std::string_view kOtherSite = "cross-site request without an origin refused";
  constexpr std::string_view kSameSite = "same-site request without an origin refused";
  const std::string_view site = headers.Get("Sec-Fetch-Site");
  const bool cross_site = EqualsIgnoreCase(site, "cross-site");
  if (!cross_site && !EqualsIgnoreCase(site, "same-site")) return {};
  const bool navigates = EqualsIgnoreCase(headers.Get("Sec-Fetch-Mode"), "navigate") &&
                         EqualsIgnoreCase(headers.Get("Sec-Fetch-Dest"), "document");
  if (group == Group::kRoot && navigates) return {};
  const std::string_view refusal = cross_site ? kOtherSite : kSameSite;
  return Deny(403, refusal, refusal);
}

// The port of an origin's authority after its host, or the scheme's own; nothing when it is no
// port at all.
std::optional<uint16_t> PortOfOrigin(std::string_view scheme, std::string_view after_host) {
  if (after_host.empty()) return EqualsIgnoreCase(scheme, "https") ? 443 : 80;
  const auto port = ParseInt(after_host.substr(1));
  if (!port || *port > UINT16_MAX) return std::nullopt;
  return static_cast<uint16_t>(*port);
}

Verdict CheckSite(Group group, Call& call) {
  constexpr std::string_view kOtherSite = "cross-site request refused";
  constexpr std::string_view kOtherHost = "request for another host refused";
  constexpr std::string_view kForwarded = "request from a forwarded port refused";
  if (call.services().settings.web) return {};
  const http::HeaderList& headers = call.exchange().request().headers;
  const std::string_view host_header = headers.Get("Host");
  const auto host = http::HostOfAuthority(host_header);
  // A page of another site that has rebound its own name to 127.0.0.1 sends that name. A request
  // that arrived at another address of this machine may name the machine as others know it.
  if (call.exchange().IsLocalLoopback() && !host_header.empty() &&
      !(host && http::IsLoopbackHost(*host)))
    return Deny(403, kOtherHost, kOtherHost);

  const std::string_view origin = headers.Get("Origin");
  if (origin.empty()) return CheckFetchSite(group, headers);
  if (origin == "null") return Deny(403, kOtherSite, kOtherSite);
  const size_t separator = origin.find("://");
  const std::string_view scheme = origin.substr(0, separator);
  if (!EqualsIgnoreCase(scheme, "http") && !EqualsIgnoreCase(scheme, "https")) return {};
  // An origin is a scheme and an authority, and nothing else.
  const std::string_view authority = origin.substr(separator + 3);
  const auto site = http::HostOfAuthority(authority);
  if (site && http::IsLoopbackHost(*site)) {
    // A page that a forward of this server served into the browser is the pod's, not ours. Its
    // tab may stay open after the forward has stopped.
    const auto port = PortOfOrigin(scheme, authority.substr(site->size()));
    if (port && call.services().port_forwards.HasListenedOn(*port))
      return Deny(403, kForwarded, kForwarded);
    return {};
  }
  if (site && host && EqualsIgnoreCase(*site, *host)) return {};
  return Deny(403, kOtherSite, kOtherSite);
}

Verdict CheckToken(Group group, Call& call) {
  const settings::Settings& settings = call.services().settings;
  if (settings.auth_type != "token" || settings.token.empty()) return {};
  const http::Request& request = call.exchange().request();
  // A browser cannot set a header on a WebSocket.
  if (group != Group::kWs && SecretsEqual(request.headers.Get(kTokenHeader), settings.token))
    return {};
  if (SecretsEqual(request.query.Get(kTokenParameter), settings.token)) return {};
  return Deny(401, "invalid API Token", "invalid API Token");
}

Verdict AdmitAs(Call& call, std::string_view user, std::string_view groups) {
  http::HeaderList& headers = call.exchange().request().headers;
  headers.Set(kUserHeader, user);
  headers.Set(kGroupsHeader, groups);
  return {};
}

// A request that has not come through the proxy would act with the server's own credentials. That
// is for creating the first user, and for the operator on this machine.
Verdict AdmitWithoutIdentity(Call& call) {
  if (!call.exchange().IsPeerLoopback() && !call.services().users.HoldsNoUser())
    return UserNotValidated();
  return AdmitAs(call, "", "");
}

Verdict JWTMiddleware(Call& call) {
  const std::string assertion(call.exchange().request().headers.Get(kAssertionHeader));
  if (assertion.empty()) return AdmitWithoutIdentity(call);

  const auto claims =
      identity::VerifyAssertion(call.context(), assertion, call.services().settings.jwks_uri);
  if (!claims) {
    log::Fixed().Error(claims.error().message);
    return Deny(401, "Cannot retrieve JWT token", "Cannot retrieve JWT token");
  }
  std::string name = "anonymous";
  if (const JsonView email = JsonView(*claims)["email"]; email.Exists()) {
    name = email.IsText() ? email.Text() : WriteJson(email.Copy());
  }
  const auto user = call.services().users.GetUserEnabled(name).value_or(settings::User());
  // An empty name would mean the server's own credentials.
  if (user.name.empty()) return AdmitAs(call, "anonymous", "");
  return AdmitAs(call, user.name, user.GroupsText());
}

Verdict GKEMiddleware(Call& call) {
  const auto parts = Split(call.exchange().request().headers.Get(kGoogleUserHeader), ':');
  if (parts.size() < 2 || parts[1].empty()) return AdmitWithoutIdentity(call);
  return AdmitAs(call, parts[1], "");
}

Verdict ValidateUser(Call& call) {
  const std::string caller = call.Caller().as;
  if (caller.empty() || call.services().users.GetUser(caller).enabled) return {};
  return UserNotValidated();
}

}  // namespace

Verdict CheckAccess(Group group, Call& call) {
  TRY(CheckBodyLength(call));
  TRY(CheckSite(group, call));
  if (group == Group::kRoot) return {};
  TRY(CheckToken(group, call));

  const settings::Settings& settings = call.services().settings;
  if (group == Group::kApiTokenOnly || !settings.web) return {};
  if (settings.auth_type == "pomerium") TRY(JWTMiddleware(call));
  if (settings.auth_type == "gke") TRY(GKEMiddleware(call));
  return ValidateUser(call);
}

Verdict CheckBodyLength(const Call& call) {
  constexpr std::string_view kTooLarge = "request body too large";
  if (call.exchange().AnnouncesMoreThan(kMostBody) || call.body_too_large())
    return Deny(413, kTooLarge, kTooLarge);
  return {};
}

}  // namespace veltrane::api
