#include "services/streams/forward_targets.h"

#include <algorithm>
#include <utility>

#include "services/cluster/pods.h"

namespace veltrane::streams {
namespace {

constexpr std::string_view kNoActivePods = "The kubernetes object has no active pods";

Result<std::string> FirstPodOf(const Context& context, const kube::Client& client,
                               kube::Resource resource, std::string_view ns,
                               std::string_view name) {
  const auto pods = TRY(cluster::ListPodsOf(context, client, resource, ns, name));
  if (pods.empty()) return Fail("{}", kNoActivePods);
  return JsonView(pods.front())["metadata"]["name"].Text();
}

Result<ForwardTarget> ServiceTarget(const Context& context, const kube::Client& client,
                                    ForwardTarget target, int32_t service_port) {
  const auto status = TRY(cluster::GetServiceStatus(context, client, target.ns, target.name));
  if (status.pods.empty()) return Fail("{}", kNoActivePods);
  const JsonView pod = status.pods.front();
  const auto ports = JsonView(status.service)["spec"]["ports"].Items();
  const auto port = std::ranges::find_if(
      ports, [&](JsonView entry) { return entry["port"].Int() == service_port; });
  if (port == ports.end()) return Fail("The service port name was not found");
  // Without a target port the service port itself is meant, as the API server fills it in.
  const JsonView target_port = (*port)["targetPort"];
  target.container_port = target_port.Exists() ? TRY(PodPortOfTargetPort(target_port, pod))
                                               : static_cast<uint16_t>(service_port);
  target.pod = pod["metadata"]["name"].Text();
  target.service_port = service_port;
  return target;
}

int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  const char lower = static_cast<char>(c | 0x20);
  if (lower >= 'a' && lower <= 'z') return lower - 'a' + 10;
  return 99;
}

// Underscores stand only between digits, or right behind a base prefix.
bool UnderscoresFit(std::string_view digits, bool prefixed) {
  char saw = prefixed ? '0' : '^';
  for (const char c : digits) {
    if (c == '_') {
      if (saw != '0') return false;
      saw = '_';
    } else {
      saw = '0';
    }
  }
  return saw != '_';
}

}  // namespace

int32_t ReadPortNumber(std::string_view text) {
  const bool negative = text.starts_with('-');
  if (negative || text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return 0;
  int base = 10;
  bool prefixed = false;  // by "0x", "0b" or "0o"
  if (text[0] == '0') {
    const char second = text.size() >= 3 ? static_cast<char>(text[1] | 0x20) : '\0';
    base = second == 'x' ? 16 : second == 'b' ? 2 : second == 'o' ? 8 : 0;
    prefixed = base != 0;
    if (prefixed) {
      text.remove_prefix(2);
    } else {
      base = 8;
      text.remove_prefix(1);
    }
  }
  if (!UnderscoresFit(text, prefixed || base == 8)) return 0;
  constexpr int64_t kLimit = int64_t{1} << 31;
  int64_t value = 0;
  for (const char c : text) {
    if (c == '_') continue;
    const int digit = DigitValue(c);
    if (digit >= base) return 0;
    value = std::min(value * base + digit, kLimit);
  }
  if (negative) return static_cast<int32_t>(-value);
  return static_cast<int32_t>(std::min(value, kLimit - 1));
}

Result<uint16_t> PodPortOfTargetPort(JsonView target_port, JsonView pod) {
  if (!target_port.IsText()) return static_cast<uint16_t>(target_port.Int());
  const std::string_view wanted = target_port.TextView();
  for (const JsonView container : pod["spec"]["containers"].Items()) {
    for (const JsonView port : container["ports"].Items()) {
      const int64_t number = port["containerPort"].Int();
      if (port["name"].TextView() == wanted || fmt::format("{}", number) == wanted) {
        return static_cast<uint16_t>(number);
      }
    }
  }
  return Fail("The pod port name was not found");
}

Result<ForwardTarget> ResolveTarget(const Context& context, const kube::Client& client,
                                    std::string_view context_name, const ForwardKind& kind,
                                    std::string_view ns, std::string_view name, int64_t port) {
  if (port <= 0 || port > 65535) return Fail("The port is outside of range [1-65535]");
  ForwardTarget target{.context = std::string(context_name),
                       .ns = std::string(ns),
                       .kind = std::string(kind.resource.plural),
                       .name = std::string(name),
                       .container_port = static_cast<uint16_t>(port)};
  switch (kind.pod) {
    case PodOf::kItself:
      target.pod = target.name;
      return target;
    case PodOf::kFirstSelected:
      target.pod = TRY(FirstPodOf(context, client, kind.resource, ns, name));
      return target;
    case PodOf::kFirstReady:
      return ServiceTarget(context, client, std::move(target), static_cast<int32_t>(port));
  }
  std::unreachable();
}

}  // namespace veltrane::streams
