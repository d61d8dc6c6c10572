#include "http/url.h"

#include <algorithm>
#include <charconv>

#include <boost/url/parse.hpp>

#include "base/text.h"
#include "http/ip_address.h"

namespace veltrane::http {
namespace {

// Letters, digits and `also_plain` stay as they are.
std::string Escape(std::string_view text, std::string_view also_plain) {
  std::string escaped;
  escaped.reserve(text.size());
  for (const char c : text) {
    if (IsLetter(c) || IsDigit(c) || also_plain.contains(c)) {
      escaped += c;
    } else {
      escaped += fmt::format("%{:02X}", static_cast<unsigned char>(c));
    }
  }
  return escaped;
}

}  // namespace

Result<Url> Url::Parse(std::string_view text) {
  const auto url = boost::urls::parse_uri(text);
  // The text is not shown: it may hold a password.
  if (!url || url->encoded_host().empty()) return Fail("not an absolute URL");
  return Url{ToLower(url->scheme()), std::string(url->encoded_host()), url->port(),
             std::string(url->encoded_path())};
}

std::string Url::Text() const { return fmt::format("{}://{}{}", scheme, Authority(), path); }

std::string Url::Authority() const { return port.empty() ? host : host + ":" + port; }

std::string Url::EffectivePort() const {
  if (!port.empty()) return port;
  return scheme == "https" ? "443" : "80";
}

std::string_view Url::BareHost() const {
  const std::string_view name = host;
  return name.starts_with('[') ? name.substr(1, name.size() - 2) : name;
}

std::optional<std::string_view> HostOfAuthority(std::string_view authority) {
  size_t end = authority.find(':');
  if (authority.starts_with('[')) {
    end = authority.find(']');
    if (end == std::string_view::npos) return std::nullopt;
    ++end;
  }
  const std::string_view host = authority.substr(0, end);
  const std::string_view port = authority.substr(std::min(end, authority.size()));
  const auto foreign = [](char c) { return std::string_view("/?#@[]\\ \t").contains(c); };
  if (host.empty() || (!host.starts_with('[') && std::ranges::any_of(host, foreign)))
    return std::nullopt;
  if (!port.empty() && !(port.starts_with(':') && std::ranges::all_of(port.substr(1), IsDigit)))
    return std::nullopt;
  return host;
}

bool IsLoopbackHost(std::string_view host) {
  if (EqualsIgnoreCase(host, "localhost")) return true;
  if (host.starts_with('[') && host.ends_with(']')) host = host.substr(1, host.size() - 2);
  const auto address = IpAddress::Parse(host);
  return address && address->IsLoopback();
}

std::optional<std::string_view> PasswordOfAddress(std::string_view address) {
  std::string_view rest = address;
  if (const size_t scheme = address.find("://"); scheme != std::string_view::npos) {
    // Before a scheme as whoever wrote it meant one, which may be no valid scheme ("-http").
    if (address.substr(0, scheme).find_first_of(":/?#@") == std::string_view::npos) {
      rest = address.substr(scheme + 3);
    }
  }
  const size_t colon = rest.find(':');
  if (colon == std::string_view::npos ||
      rest.substr(0, colon).find_first_of("/?#") != std::string_view::npos) {
    return std::nullopt;
  }
  size_t at = rest.substr(0, rest.find_first_of("/?#")).rfind('@');
  if (at == std::string_view::npos) at = rest.rfind('@');
  // An "@" before the ":" ends a user part without a password, and the ":" is the port's.
  if (at == std::string_view::npos || at <= colon + 1) return std::nullopt;
  return rest.substr(colon + 1, at - colon - 1);
}

std::string EscapePathSegment(std::string_view text) { return Escape(text, "-_.~$&+,:=@"); }

std::string EscapePath(std::string_view text) { return Escape(text, "-_.~$&+,:=@/"); }

std::string EscapeQueryText(std::string_view text) {
  std::string escaped = Escape(text, "-_.~ ");
  std::ranges::replace(escaped, ' ', '+');
  return escaped;
}

Result<std::string> UnescapePath(std::string_view text) {
  std::string plain;
  for (size_t at = 0; (at = text.find('%')) != std::string_view::npos; text.remove_prefix(at + 3)) {
    const std::string_view escape = text.substr(at, 3);
    unsigned char byte = 0;
    if (std::from_chars(escape.begin() + 1, escape.end(), byte, 16).ptr - escape.begin() != 3) {
      return Fail("invalid URL escape {}", Quote(escape));
    }
    plain.append(text.substr(0, at)) += static_cast<char>(byte);
  }
  return plain.append(text);
}

Result<std::string> UnescapeQueryText(std::string_view text) {
  return UnescapePath(ReplaceAll(text, "+", " "));
}

Query Query::Parse(std::string_view raw) {
  Query query;
  const auto add = [&](std::string_view pair) -> Status {
    if (pair.contains(';')) return Fail("invalid semicolon separator in query");
    const size_t equals = std::min(pair.find('='), pair.size());
    auto key = TRY(UnescapeQueryText(pair.substr(0, equals)));
    auto value = TRY(UnescapeQueryText(pair.substr(std::min(equals + 1, pair.size()))));
    query.pairs_.emplace(std::move(key), std::move(value));
    return {};
  };
  for (const auto& pair : Split(raw, '&')) {
    if (pair.empty()) continue;
    if (auto added = add(pair); !added && query.status_) query.status_ = std::move(added);
  }
  return query;
}

std::optional<std::string_view> Query::Find(std::string_view key) const {
  const auto first = pairs_.lower_bound(key);
  if (first == pairs_.end() || first->first != key) return std::nullopt;
  return first->second;
}

std::string Query::Encode() const {
  std::string raw;
  for (const auto& [key, value] : pairs_) {
    if (!raw.empty()) raw += '&';
    raw.append(EscapeQueryText(key)).append("=").append(EscapeQueryText(value));
  }
  return raw;
}

}  // namespace veltrane::http
