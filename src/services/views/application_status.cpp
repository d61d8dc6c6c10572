/*
 * Asks the cluster for the Table of one application with the whole object in its row, decodes the
 * object's "status.resources", and lays the entries out as a new Table. The two records tell the
 * decoder which JSON keys to read, and their fields then fill the cells. A step that fails ends
 * the view with its error, through TRY.
 */
#include "services/views/application_status.h"

#include "base/record_json.h"
#include "kube/table.h"
#include "services/argocd/applications.h"

namespace veltrane::views {
namespace {

struct ArgoCdResourceHealth {
  std::string status;

  static constexpr auto kRecord = Record("ArgoCDApplicationResourceHealth",
      Field(&ArgoCdResourceHealth::status, "Status", "status"));
};

struct ArgoCdResource {
  std::string kind;
  std::string name;
  std::string status;
  std::string ns;
  std::string version;
  ArgoCdResourceHealth health;

  static constexpr auto kRecord =
      Record("ArgoCDApplicationResource",
      Field(&ArgoCdResource::kind, "Kind", "kind"),
      Field(&ArgoCdResource::name, "Name", "name"),
      Field(&ArgoCdResource::status, "Status", "status"),
      Field(&ArgoCdResource::ns, "Namespace", "namespace"),
      Field(&ArgoCdResource::version, "Version", "version"),
      Field(&ArgoCdResource::health, "Health", "health"));
};

Result<std::vector<ArgoCdResource>> ResourcesOf(JsonView application) {
  // A JsonView reads a wrong shape as empty, so without this check something that is no object
  // would pass for an application without that member.
  if (!application.IsObject()) return Fail("cannot decode the application: not an object");
  std::vector<ArgoCdResource> resources;
  TRY(DecodeInto(application["status"]["resources"].Copy(), resources));
  return resources;
}

}  // namespace

Result<RawJson> GetApplicationStatus(const Context& context, const cluster::Subject& subject) {
  const auto answer = TRY(subject.tables.Get(
      context, {argocd::kApplications.plural, subject.ns, kube::IncludeObject::kObject},
      subject.name));
  const auto parsed = TRY(ParseJson(answer.text));
  const auto rows = JsonView(parsed)["rows"].Items();
  if (rows.empty()) return RawJson{"null"};
  const auto resources = TRY(ResourcesOf(rows.front()["object"]));

  auto table = kube::Table::WithColumns({
      {"Name", "Name of the resource."},
      {"Status", "Status of the resource."},
      {"Health", "Health of the resource."},
      {"Kind", "Kind of the resource."},
      {"Namespace", "Namespace of the resource."},
      {"Version", "Version of the resource.", 1},
  });
  // The names bind by the order of declaration in ArgoCdResource, so moving a field there changes
  // what they mean here. The row follows the columns instead: kind comes first in the record and
  // fourth in the row.
  for (const auto& [kind, name, status, ns, version, health] : resources) {
    table.AddRow({name, status, health.status, kind, ns, version});
  }
  return ToRawJson(table);
}

}  // namespace veltrane::views
