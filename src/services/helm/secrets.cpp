#include "services/helm/secrets.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <utility>

#include <fmt/format.h>

#include "base/log.h"
#include "base/text.h"
#include "http/url.h"

namespace veltrane::helm {
namespace {

// Shorter passwords are masked only where they stand between ":" and "@".
constexpr size_t kShortest = 4;

// Where the password stands in `authority`, that of an address: in "user:secret@host", after the
// first ":" of the user part, which ends at the last "@". Nothing without a user part, or with an
// empty password or none.
std::optional<std::pair<size_t, size_t>> PasswordIn(std::string_view authority) {
  const size_t at = authority.rfind('@');
  const size_t colon = authority.find(':');
  if (at == std::string_view::npos || colon == std::string_view::npos || colon + 1 >= at) {
    return std::nullopt;
  }
  return std::pair{colon + 1, at - colon - 1};
}

// What the authority of an address that the tool took may hold: a user part, in which ":" and
// "@" may stand too, and a host.
bool InAuthority(char c) {
  return IsDigit(c) || IsLetter(c) || std::string_view("-._~!$&'()*+,;=%:@[]").contains(c);
}

// The length of the authority at the start of `text`, where an address stands inside other text.
// A JSON escape ("\u0026" for "&") counts as the character it stands for.
size_t AuthorityLength(std::string_view text) {
  constexpr std::string_view kEscape = "\\u";
  constexpr size_t kEscapeLength = 6;
  size_t length = 0;
  while (length < text.size()) {
    const auto rest = text.substr(length);
    if (rest.starts_with(kEscape) && rest.size() >= kEscapeLength &&
        rest.substr(kEscape.size(), 4).find_first_not_of("0123456789abcdefABCDEF") ==
            std::string_view::npos) {
      length += kEscapeLength;
    } else if (InAuthority(rest.front())) {
      ++length;
    } else {
      break;
    }
  }
  return length;
}

using Spans = std::vector<std::pair<size_t, size_t>>;

// Adds where the password stands of every address in `text` whose authority holds only what one
// may, in order.
void FindAddresses(std::string_view text, Spans& found) {
  for (size_t scheme = text.find("://"); scheme != std::string_view::npos;
       scheme = text.find("://", scheme)) {
    const size_t start = scheme + 3;
    const auto authority = text.substr(start);
    scheme = start + AuthorityLength(authority);
    if (const auto password = PasswordIn(authority.substr(0, scheme - start))) {
      found.emplace_back(start + password->first, start + password->first + password->second);
    }
  }
}

// Adds `more`, in order, to `found`, in order, and empties it.
void Merge(Spans& found, Spans& more) {
  if (found.empty()) {
    std::swap(found, more);
  } else if (!more.empty()) {
    Spans merged;
    merged.reserve(found.size() + more.size());
    std::ranges::merge(found, more, std::back_inserter(merged));
    found = std::move(merged);
  }
  more.clear();
}

// The password as the tool writes an address again: "@", "/", "?", ":" and all but the
// unreserved characters and "$&+,;=" escaped, in upper case.
std::string EscapedAsUserPart(std::string_view password) {
  std::string escaped;
  for (const char c : password) {
    if (IsLetter(c) || IsDigit(c) || std::string_view("-._~$&+,;=").contains(c)) {
      escaped += c;
    } else {
      escaped += fmt::format("%{:02X}", static_cast<unsigned char>(c));
    }
  }
  return escaped;
}

// The text inside a JSON string as the tool writes it, which escapes "<", ">" and "&" too.
std::string EscapedAsJson(std::string_view text) {
  std::string escaped;
  for (const char c : text) {
    if (c == '"' || c == '\\') {
      escaped.append({'\\', c});
    } else if (c == '\n') {
      escaped += "\\n";
    } else if (c == '\r') {
      escaped += "\\r";
    } else if (c == '\t') {
      escaped += "\\t";
    } else if (static_cast<unsigned char>(c) < 0x20 || c == '<' || c == '>' || c == '&') {
      escaped += fmt::format("\\u{:04x}", static_cast<unsigned char>(c));
    } else {
      escaped += c;
    }
  }
  return escaped;
}

}  // namespace

Secrets::Secrets(std::initializer_list<std::string_view> addresses,
                 std::initializer_list<std::string_view> passwords) {
  for (const std::string_view address : addresses) {
    const size_t scheme = address.find("://");
    const auto rest = address.substr(scheme == std::string_view::npos ? 0 : scheme + 3);
    const size_t colon = rest.find(':');
    if (colon == std::string_view::npos ||
        rest.substr(0, colon).find_first_of("/?#") != std::string_view::npos) {
      continue;
    }
    size_t at = rest.substr(0, rest.find_first_of("/?#")).rfind('@');
    if (at == std::string_view::npos || at < colon) at = rest.rfind('@');
    if (at != std::string_view::npos && at > colon) Add(rest.substr(colon + 1, at - colon - 1));
  }
  for (const std::string_view password : passwords) Add(password);
}

void Secrets::Add(std::string_view password) {
  if (password.empty()) return;
  std::vector<std::string> shapes{std::string(password)};
  bool alone = password.size() >= kShortest;
  if (password.contains('%')) {
    if (auto plain = http::UnescapePath(password)) {
      alone = alone && plain->size() >= kShortest;
      shapes.push_back(*std::move(plain));
    }
  }
  shapes.push_back(EscapedAsUserPart(shapes.back()));
  for (size_t i = 0, given = shapes.size(); i < given; ++i) {
    auto json = EscapedAsJson(shapes[i]);
    auto slashed = ReplaceAll(json, "/", "\\/");
    shapes.push_back(std::move(json));
    shapes.push_back(std::move(slashed));
  }
  for (auto& shape : shapes) {
    const auto same = [&](const Form& form) {
      return form.length == shape.size() && form.text.substr(form.offset, form.length) == shape;
    };
    if (std::ranges::any_of(forms_, same)) continue;
    const size_t length = shape.size();
    forms_.push_back(alone ? Form{std::move(shape), 0, length}
                           : Form{fmt::format(":{}@", shape), 1, length});
  }
}

std::string Secrets::Mask(std::string text) const {
  // Each search finds its spans in order, merged into those before.
  Spans found;
  Spans more;
  for (const Form& form : forms_) {
    for (size_t at = text.find(form.text); at != std::string::npos;
         at = text.find(form.text, at + form.text.size())) {
      more.emplace_back(at + form.offset, at + form.offset + form.length);
    }
    Merge(found, more);
  }
  FindAddresses(text, more);
  Merge(found, more);
  if (found.empty()) return text;
  // Built anew once, so that many passwords in a long text cost no more than one.
  std::string masked;
  masked.reserve(text.size());
  size_t copied = 0;
  for (const auto& [begin, end] : found) {
    if (end <= copied) continue;
    if (begin >= copied) masked.append(text, copied, begin - copied).append(log::kMask);
    copied = end;
  }
  return masked.append(text, copied);
}

}  // namespace veltrane::helm
