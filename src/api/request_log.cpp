#include "api/request_log.h"

#include <algorithm>

#include "api/access.h"
#include "base/stack_trace.h"
#include "base/timestamp.h"

namespace veltrane::api {
namespace {

// The key is unescaped as the token check unescapes it, so that no spelling slips through.
std::string MaskQuery(std::string_view raw_query) {
  auto pairs = Split(raw_query, '&');
  for (auto& pair : pairs) {
    const size_t equals = pair.find('=');
    if (equals != std::string::npos &&
        http::UnescapeQueryText(pair.substr(0, equals)) == kTokenParameter) {
      pair.replace(equals + 1, std::string::npos, log::kMask);
    }
  }
  return Join(pairs, "&");
}

bool IsSecret(std::string_view header) {
  // A page that was opened with the token in its address passes that on as the referrer.
  constexpr std::string_view kSecretHeaders[] = {
      kTokenHeader, kAssertionHeader, "Authorization", "Proxy-Authorization", "Cookie", "Referer"};
  return std::ranges::any_of(kSecretHeaders,
                             [&](auto secret) { return EqualsIgnoreCase(header, secret); });
}

}  // namespace

void LogRequest(const http::Request& request, const Outcome& outcome) {
  const int status = outcome.status;
  const auto latency = std::chrono::ceil<std::chrono::milliseconds>(outcome.duration).count();
  const auto entry = log::Fixed({{"statusCode", status},
                                 {"latency", latency},
                                 {"method", request.method},
                                 {"path", request.path},
                                 {"params", MaskQuery(request.raw_query)}});
  if (!outcome.delivered)
    return entry.Error(fmt::format("Error #01: {}\n", outcome.delivered.error().message));
  if (outcome.body_refused) return entry.Error("");

  using enum log::Level;
  entry.Write(status >= 500   ? kError
              : status >= 400 ? kWarning
                              : kInfo,
              fmt::format("[{}] {} {} ({}ms)", request.method, request.path, status, latency));
}

void LogPanic(const http::Request& request, std::string_view what) {
  std::string report =
      fmt::format("{} panic recovered: {}\n  {} {}\n", FormatTimestamp(Now()), Quote(what),
                  request.method, Quote(request.path + "?" + MaskQuery(request.raw_query)));
  for (const auto& [name, value] : request.headers) {
    report += fmt::format("  {}: {}\n", name, Quote(IsSecret(name) ? log::kMask : value));
  }
  log::WriteReport(report + StackOfLastThrow());
}

}  // namespace veltrane::api
