#include "kube/scale.h"

#include <algorithm>

#include "base/record_json.h"
#include "base/text.h"
#include "kube/selector.h"

namespace veltrane::kube {
namespace {

constexpr std::string_view kVersion = "autoscaling/v1";
constexpr std::string_view kOlderVersions[] = {"extensions/v1beta1", "apps/v1beta1",
                                               "apps/v1beta2"};

// A count that cannot be read must not pass for zero: it is about to be written back.
Status CheckReplicas(JsonView spec) {
  if (spec.Exists() && !spec.IsObject()) return Fail("its spec is not an object");
  int32_t replicas = 0;
  return DecodeInto(spec["replicas"].Copy(), replicas);
}

// The older versions have the selector as a label map, and perhaps also as text. The map is
// written as Kubernetes' own conversion writes it.
void ConvertSelector(json::object& status) {
  std::string text = JsonView(status)["targetSelector"].Text();
  if (text.empty()) {
    text = Selector::FromLabels(JsonView(status)["selector"]).Text(Selector::LabelOrder::kByKey);
  }
  status.stable_erase("targetSelector");
  status.stable_erase("selector");
  if (!text.empty()) status["selector"] = text;
}

}  // namespace

Result<json::object> ConvertToScale(json::object scale) {
  const std::string_view kind = JsonView(scale)["kind"].TextView();
  const std::string_view version = JsonView(scale)["apiVersion"].TextView();
  const bool older = std::ranges::count(kOlderVersions, version) > 0;
  if (kind != "Scale" || (version != kVersion && !older)) {
    return Fail("cannot decode the server's answer: kind {} of version {} is no known Scale",
                Quote(kind), Quote(version));
  }
  TRY(Explain(
      "received an object from a /scale endpoint which was not convertible to autoscaling Scale",
      CheckReplicas(JsonView(scale)["spec"])));
  if (older) {
    scale["apiVersion"] = kVersion;
    ConvertSelector(ObjectAt(scale, {"status"}));
  }
  return scale;
}

}  // namespace veltrane::kube
