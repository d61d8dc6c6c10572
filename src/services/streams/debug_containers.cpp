#include "services/streams/debug_containers.h"

#include "base/random.h"

namespace veltrane::streams {

using kube::Request;

Result<RawJson> CreateEphemerals(const Context& context, const kube::Client& client,
                                 std::string_view ns, std::string_view pod, std::string_view image,
                                 bool preview) {
  constexpr std::string_view kSubresource = "ephemeralcontainers";
  auto list =
      TRY(client.Fetch(context, Request::Get(kube::kPods, ns, pod).Subresource(kSubresource)));
  json::value& containers = list["ephemeralContainers"];
  if (!containers.is_array()) containers = json::array();
  containers.as_array().push_back(json::object{{"name", "debugger-" + RandomStringDefined(5)},
                                               {"image", image},
                                               {"imagePullPolicy", "IfNotPresent"},
                                               {"terminationMessagePolicy", "File"},
                                               {"stdin", true},
                                               {"tty", true}});
  if (!preview) {
    return client.RelayTyped(
        context, Request::Update(kube::kPods, ns, pod, WriteJson(list)).Subresource(kSubresource));
  }
  std::string text = WriteJson(list);
  EraseMembers(text, TRY(RawObject::Scan(text)), {"kind", "apiVersion"});
  return RawJson{std::move(text)};
}

}  // namespace veltrane::streams
