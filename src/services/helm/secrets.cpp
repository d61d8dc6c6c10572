#include "services/helm/secrets.h"

#include <algorithm>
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

// Where a parser of addresses may cut a password: "/", "?" and "#" end an authority, ":" ends a
// host, and "://" a scheme.
constexpr std::string_view kCuts = "/?#:";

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

// Where a password stands: its first character and the one after it.
using Span = std::pair<size_t, size_t>;

// The passwords of the addresses in a text whose authority holds only what one may, one after
// another.
class AddressPasswords {
 public:
  explicit AddressPasswords(std::string_view text) : text_(text), scheme_(text.find("://")) {}

  std::optional<Span> Next() {
    while (scheme_ != std::string_view::npos) {
      const size_t start = scheme_ + 3;
      const auto authority = text_.substr(start);
      const size_t end = start + AuthorityLength(authority);
      scheme_ = text_.find("://", end);
      if (const auto password = PasswordIn(authority.substr(0, end - start))) {
        return Span{start + password->first, start + password->first + password->second};
      }
    }
    return std::nullopt;
  }

 private:
  std::string_view text_;
  size_t scheme_;
};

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
    if (const auto password = http::PasswordOfAddress(address)) Add(*password);
  }
  for (const std::string_view password : passwords) Add(password);
}

void Secrets::Add(std::string_view password) {
  AddForms(password);
  // A parser of addresses may split the password where it ends an authority, a host or a scheme,
  // and the tool then prints the parts apart: "bob:Kx9Q7:/Zw7P@h" as "bob:Kx9Q7/Zw7P@h".
  if (password.find_first_of(kCuts) == std::string_view::npos) return;
  for (size_t start = 0; start <= password.size();) {
    const size_t end = std::min(password.find_first_of(kCuts, start), password.size());
    AddForms(password.substr(start, end - start));
    start = end + 1;
  }
}

void Secrets::AddForms(std::string_view password) {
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
  std::vector<Span> found;
  bool in_order = true;
  for (const Form& form : forms_) {
    const size_t before = found.size();
    for (size_t at = text.find(form.text); at != std::string::npos;
         at = text.find(form.text, at + form.text.size())) {
      found.emplace_back(at + form.offset, at + form.offset + form.length);
    }
    in_order = in_order && (before == 0 || before == found.size());
  }
  if (!in_order) std::ranges::sort(found);
  // The other addresses are found while the text is built, and kept nowhere.
  AddressPasswords addresses(text);
  auto address = addresses.Next();
  if (found.empty() && !address) return text;
  // Built anew once, so that many passwords in a long text cost no more than one.
  std::string masked;
  masked.reserve(text.size());
  size_t copied = 0;
  for (auto next = found.begin(); next != found.end() || address;) {
    Span span;
    if (address && (next == found.end() || address->first < next->first)) {
      span = *address;
      address = addresses.Next();
    } else {
      span = *next++;
    }
    const auto [begin, end] = span;
    if (end <= copied) continue;
    if (begin >= copied) masked.append(text, copied, begin - copied).append(log::kMask);
    copied = end;
  }
  return masked.append(text, copied);
}

}  // namespace veltrane::helm
