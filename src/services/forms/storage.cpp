/*
 * Builds the bodies of volumes and of claims on them from a capacity given as text. Both builders
 * parse it through Storage before they assemble anything, so a bad capacity yields an error and no
 * object.
 */
#include "services/forms/storage.h"

#include "kube/quantity.h"
#include "services/forms/object.h"

namespace veltrane::forms {
namespace {

Result<json::object> Storage(std::string_view capacity) {
  const auto quantity = TRY(kube::Quantity::Parse(capacity));
  // Writes the parsed quantity's text, not the caller's.
  return Object({{"storage", quantity.Text()}});
}

Member AccessModes() { return {"accessModes", ListOf("ReadWriteOnce")}; }

}  // namespace

Result<json::object> Build(const PersistentVolumeClaim& form) {
  const auto storage = TRY(Storage(form.capacity));
  return SpecAndStatus({AccessModes(), {"resources", Object({{"requests", storage}})}});
}

Result<json::object> Build(const PersistentVolume& form) {
  const auto storage = TRY(Storage(form.capacity));
  return SpecAndStatus(
      {{"capacity", storage}, {"hostPath", Object({{"path", form.host_path}})}, AccessModes()});
}

}  // namespace veltrane::forms
