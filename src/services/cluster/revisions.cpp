/*
 * Shows a deployment's history as a Table and puts an earlier pod template back. Both operations
 * read the deployment, then use ListRevisions to find its replica sets by label and by controller.
 * The revision is an annotation on these objects, and it is what marks the active row, names each
 * row's object and picks the template to restore.
 */
#include "services/cluster/revisions.h"

#include <algorithm>

#include "base/text.h"
#include "base/timestamp.h"
#include "kube/list.h"
#include "services/cluster/pods.h"

namespace veltrane::cluster {
namespace {

using kube::Request;

std::string_view RevisionOf(JsonView object) {
  return object["metadata"]["annotations"]["deployment.kubernetes.io/revision"].TextView();
}

// Compares uids because a deployment that was deleted and created again keeps its name but not its
// uid. A replica set without a controller passes: for a deployment with uid A, one controlled by B
// is dropped, and one with no ownerReferences is kept.
bool IsControlledByAnother(JsonView replica_set, JsonView deployment) {
  const std::string_view uid = deployment["metadata"]["uid"].TextView();
  const auto is_another = [&](JsonView owner) {
    return owner["controller"].Bool() && owner["uid"].TextView() != uid;
  };
  return std::ranges::any_of(replica_set["metadata"]["ownerReferences"].Items(), is_another);
}

Result<std::vector<json::object>> ListRevisions(const Context& context, const kube::Client& client,
                                                std::string_view ns, JsonView deployment) {
  const auto selector = TRY(PodSelector(kube::kDeployments, deployment));
  // An empty selector would list every replica set of the namespace. With none returned, the Table
  // has no rows and an undo finds no revision.
  if (selector.IsEmpty()) return {};
  const auto request =
      Request::List(kube::kReplicaSets, ns,
                    {.label_selector = selector.Text(kube::Selector::LabelOrder::kByKey)});
  auto replica_sets = TRY(kube::FetchItems(context, client, request));
  // Labels alone do not prove ownership, since two deployments may select the same ones.
  std::erase_if(replica_sets, [&](JsonView replica_set) {
    return IsControlledByAnother(replica_set, deployment);
  });
  return replica_sets;
}

// Cells fills these columns by position, so a change to their number or order has to be made in
// both functions.
kube::Table EmptyRevisionsTable() {
  return kube::Table::WithColumns({
      {"Revision", "The revision number", 0, "integer"},
      {"Active", "Set to true if it is the active revision."},
      {"Change-Cause", "The change-cause that triggered this revision."},
      {"Desired", "The number of desired replicas.", 0, "integer"},
      // "oberved" is kept as clients know the column's description.
      {"Current", "The most recently oberved number of replicas.", 0, "integer"},
      {"Ready", "The number of ready replicas for this replica set.", 0, "integer"},
      {"Images", "Images referenced by each container in the template."},
      {"Containers", "Names of each container in the template.", 1},
      {"Age",
       "CreationTimestamp is a timestamp representing the server time when this object was "
       "created.",
       1},
  });
}

// The cell is an array with one text for each container, in the template's order. Init containers
// are not included.
json::array OfEachContainer(JsonView replica_set, std::string_view key) {
  json::array texts;
  for (const JsonView container : replica_set["spec"]["template"]["spec"]["containers"].Items()) {
    texts.emplace_back(container[key].TextView());
  }
  return texts;
}

json::array Cells(JsonView replica_set, std::string_view active_revision) {
  const JsonView metadata = replica_set["metadata"];
  const std::string_view revision = RevisionOf(replica_set);
  const std::string_view cause = metadata["annotations"]["kubernetes.io/change-cause"].TextView();
  const JsonView desired = replica_set["spec"]["replicas"];
  const auto created = ParseTimestamp(metadata["creationTimestamp"].TextView());
  // A revision that is not a number is shown as 0. The active mark does not depend on that, as it
  // compares the texts themselves.
  return {ParseInt(revision).value_or(0),
          revision == active_revision ? "true" : "",
          cause.empty() ? "<none>" : cause,
          desired.Exists() ? json::value(desired.Int()) : json::value(),
          replica_set["status"]["replicas"].Int(),
          replica_set["status"]["readyReplicas"].Int(),
          OfEachContainer(replica_set, "image"),
          OfEachContainer(replica_set, "name"),
          created ? FormatLocalTimestamp(*created) : ""};
}

}  // namespace

Result<kube::Table> GetDeploymentRevisions(const Context& context, const kube::Client& client,
                                           std::string_view ns, std::string_view name) {
  const auto deployment = TRY(client.Fetch(context, Request::Get(kube::kDeployments, ns, name)));
  const auto replica_sets = TRY(ListRevisions(context, client, ns, deployment));
  kube::Table table = EmptyRevisionsTable();
  for (const JsonView replica_set : replica_sets) {
    // The deployment carries the revision it is at now. If that is "3", then of the replica sets
    // "1", "2" and "3" only the last is marked active.
    table.AddRow(Cells(replica_set, RevisionOf(deployment)),
                 kube::PartialObjectMetadata(RevisionOf(replica_set),
                                             replica_set["metadata"]["namespace"].TextView()));
  }
  return table;
}

Result<RawJson> UndoDeployment(const Context& context, const kube::Client& client,
                               std::string_view ns, std::string_view name,
                               std::string_view revision) {
  auto deployment = TRY(client.Fetch(context, Request::Get(kube::kDeployments, ns, name)));
  const auto replica_sets = TRY(ListRevisions(context, client, ns, deployment));
  // RevisionOf serves as the projection, so the texts must match exactly: "02" does not find "2".
  // The first match in the server's order is taken.
  const auto found = std::ranges::find(replica_sets, revision, RevisionOf);
  if (found == replica_sets.end()) return Fail("No revision found");
  // Only the pod template is replaced. The replica count, the strategy and the metadata go back as
  // they were read, including the resourceVersion by which the API server detects a change in
  // between. The template is copied because the replica sets are const here.
  ObjectAt(deployment, {"spec"})["template"] = JsonView(*found)["spec"]["template"].Copy();
  return client.RelayTyped(context,
                           Request::Update(kube::kDeployments, ns, name, WriteJson(deployment)));
}

}  // namespace veltrane::cluster
