#include "services/addons/steps.h"

#include <algorithm>
#include <set>

#include "base/first_failure.h"
#include "base/log.h"
#include "kube/refusal.h"
#include "services/addons/manifests.h"
#include "services/cluster/namespaces.h"

namespace veltrane::addons {
namespace {

using Clock = std::chrono::steady_clock;
using kube::Request;

// How long after its creation a definition is waited for, and how often it is asked for meanwhile.
constexpr std::chrono::seconds kDefinitionPatience{5};
constexpr std::chrono::milliseconds kDefinitionPollInterval{50};

Result<std::string> ReadManifest(std::string_view path) {
  auto text = Asset(path);
  if (!text) {
    log::With({{"error", text.error()}, {"file", path.substr(path.rfind('/') + 1)}})
        .Error("an error happened when reading file");
  }
  return text;
}

Result<std::string> NameOf(const Object& object) {
  if (object.manifest.empty()) return std::string(object.name);
  const auto text = TRY(ReadManifest(object.manifest));
  const auto manifest = TRY(ParseJson(text));
  return JsonView(manifest)["metadata"]["name"].Text();
}

// One run of a table, and what its later steps need to know of the earlier ones.
class Run {
 public:
  Run(const Context& context, const kube::Client& client, bool preview)
      : context_(context), client_(client), preview_(preview) {}

  Status Perform(const Step& step, const Object& object) {
    switch (step.action) {
      case Action::kCreate:
        return Create(object, step.yield);
      case Action::kCreateIfAbsent:
        return Send("GET", object) ? Status() : Create(object, step.yield);
      case Action::kDefine:
        return Define(object, step.yield);
      case Action::kCreateNamespace:
        return CreateNamespace(object.name);
      case Action::kRead:
        return Send("GET", object);
      case Action::kDelete:
        TRY(Send("DELETE", object));
        deleted_any_ = true;
        return {};
      case Action::kDeleteLeftover:
        (void)Send("DELETE", object);
        return {};
      case Action::kDeleteNamespace:
        return DeleteNamespace(object.name);
    }
    std::unreachable();
  }

  json::array TakeDocuments() { return std::move(documents_); }

 private:
  Status Send(std::string_view method, const Object& object) const {
    const auto name = TRY(NameOf(object));
    TRY(client_.Relay(context_, Request::Object(method, object.resource, object.ns, name)));
    return {};
  }

  Status Create(const Object& object, Yield yield) {
    auto text = TRY(ReadManifest(object.manifest));
    if (!preview_) {
      TRY(AwaitDefinition(object));
      auto created =
          TRY(client_.Relay(context_, Request::Create(object.resource, object.ns, text)));
      if (yield == Yield::kCreated) text = std::move(created.text);
    }
    if (yield == Yield::kNothing) return {};
    auto document = TRY(ParseJson(text));
    SortMembers(document);
    documents_.push_back(std::move(document));
    return {};
  }

  Status Define(const Object& definition, Yield yield) {
    TRY(Create(definition, yield));
    awaited_.insert(TRY(NameOf(definition)));
    served_by_ = Clock::now() + kDefinitionPatience;
    return {};
  }

  // An API server answers 404 for a moment after it has accepted a definition. Running out of
  // patience is no failure here: the create that follows tells what is wrong.
  Status AwaitDefinition(const Object& object) {
    const kube::Resource& resource = object.resource;
    if (awaited_.erase(fmt::format("{}.{}", resource.plural, resource.group)) == 0) return {};
    const Request list = Request::List(resource, object.ns).Parameter("limit", "1");
    while (Clock::now() < served_by_) {
      const auto answer = client_.Send(context_, list);
      if (answer || !kube::IsNotFound(answer.error())) break;
      TRY(context_.Sleep(kDefinitionPollInterval));
    }
    return {};
  }

  Status CreateNamespace(std::string_view name) const {
    if (!preview_) TRY(cluster::CreateNamespace(context_, client_, {std::string(name)}));
    return {};
  }

  Status DeleteNamespace(std::string_view name) const {
    if (!deleted_any_) return {};
    const Status deleted = cluster::DeleteNamespace(context_, client_, name);
    return deleted || kube::IsNotFound(deleted.error()) ? Status() : deleted;
  }

  const Context& context_;
  const kube::Client& client_;
  const bool preview_;

  json::array documents_;
  std::set<std::string> awaited_;  // the new definitions, by name
  Clock::time_point served_by_;
  bool deleted_any_ = false;
};

}  // namespace

Result<json::array> RunSteps(const Context& context, const kube::Client& client, const Steps& steps,
                             bool preview) {
  Run run(context, client, preview);
  FirstFailure failure;
  for (const Step& step : steps) {
    for (const Object& object : step.objects) {
      failure.Note(run.Perform(step, object));
      if (step.action == Action::kRead) TRY(failure.status());
    }
  }
  TRY(failure.status());
  return run.TakeDocuments();
}

}  // namespace veltrane::addons
