#include "api/request_log.h"

#include <algorithm>

#include "api/access.h"
#include "base/stack_trace.h"
#include "base/timestamp.h"

namespace veltrane::api {
namespace {

// The key is unescaped as the token check unescapes it, so that no spelling slips through. A ";"
// separates nothing for the check, but a client that uses one has still sent its token.
std::string MaskQuery(std::string_view raw_query) {
  std::string masked;
  for (size_t start = 0; start <= raw_query.size();) {
    const size_t end = std::min(raw_query.find_first_of("&;", start), raw_query.size());
    const std::string_view pair = raw_query.substr(start, end - start);
    const size_t equals = pair.find('=');
    if (equals != std::string_view::npos &&
        http::UnescapeQueryText(pair.substr(0, equals)) == kTokenParameter) {
      masked.append(pair.substr(0, equals + 1)).append(log::kMask);
    } else {
      masked.append(pair);
    }
    if (end < raw_query.size()) masked += raw_query[end];
    start = end + 1;
  }
  return masked;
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
