// URLs, their escapes and their queries.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace veltrane::http {

// An absolute URL. A query or fragment is not kept.
struct Url {
  static Result<Url> Parse(std::string_view text);

  std::string Text() const;
  // The host and, where one was given, the port.
  std::string Authority() const;
  // The port that was given, or else that of the scheme.
  std::string EffectivePort() const;
  // The host without the brackets of an IPv6 address.
  std::string_view BareHost() const;

  bool operator==(const Url&) const = default;

  std::string scheme;  // in lower case
  std::string host;
  std::string port;
  std::string path;  // still escaped
};

// The host of an authority such as "example.com:8080" or "[::1]", an IPv6 address with its
// brackets; nothing when the text is no host with an optional port.
std::optional<std::string_view> HostOfAuthority(std::string_view authority);

// Whether `host` names this machine's loopback: "localhost" in any case, an address of
// 127.0.0.0/8, or "[::1]".
bool IsLoopbackHost(std::string_view host);

// The password in the user part of `address`, as whoever wrote the address meant it, although a
// parser may read it otherwise: what stands between the first ":" after the scheme (or the start,
// when there is none) and the last "@" of the authority; or, when the authority has no "@", the
// last "@" of the whole text, for a password that holds "/", "?" or "#", which end an authority.
// A "://" after a text that holds ":", "/", "?", "#" or "@", as in "u:p://q@h", follows no scheme
// and belongs to such a password. A user part that holds "/", "?" or "#" has none. Nothing when
// there is none, or when it is empty; otherwise a view into `address`.
std::optional<std::string_view> PasswordOfAddress(std::string_view address);

// Escapes a text so that it is exactly one segment of a path.
std::string EscapePathSegment(std::string_view text);
// Like EscapePathSegment, but slashes stay.
std::string EscapePath(std::string_view text);
// Escapes a key or a value of a query; a space becomes "+".
std::string EscapeQueryText(std::string_view text);

// Undo the escapes; in a query, "+" is a space. A "%" without two hexadecimal digits fails.
Result<std::string> UnescapePath(std::string_view text);
Result<std::string> UnescapeQueryText(std::string_view text);

// The parameters of a query, in the order of their keys.
class Query {
 public:
  // Takes every well-formed pair; see status() for the others.
  static Query Parse(std::string_view raw);

  // The first fault that Parse met: a bad escape, or a semicolon.
  const Status& status() const { return status_; }

  // The first value of `key`.
  std::optional<std::string_view> Find(std::string_view key) const;
  std::string_view Get(std::string_view key) const { return Find(key).value_or(""); }

  void Add(std::string_view key, std::string_view value) { pairs_.emplace(key, value); }

  // Without the "?".
  std::string Encode() const;

 private:
  std::multimap<std::string, std::string, std::less<>> pairs_;
  Status status_;
};

}  // namespace veltrane::http
