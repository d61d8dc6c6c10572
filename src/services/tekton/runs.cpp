#include "services/tekton/runs.h"

#include "base/record_json.h"
#include "base/text.h"

namespace veltrane::tekton {
namespace {

Status CanWrite(const Params& params) {
  for (const ParamTekton& param : params.value_or(std::vector<ParamTekton>{})) {
    TRY(Explain(fmt::format("cannot write the parameter {}", Quote(param.name)),
                param.value.CanWrite()));
  }
  return {};
}

json::object RunMetadata(std::string_view ns, std::string_view name) {
  return {{"generateName", fmt::format("{}-run-", name)}, {"namespace", ns}};
}

// What a preview answers, or else what the API server made of it.
Result<RawJson> Submit(const Context& context, const kube::Client& client, kube::Resource resource,
                       std::string_view ns, json::value object, bool preview) {
  if (preview) {
    SortMembers(object);
    return RawJson{WriteJson(object)};
  }
  return client.Relay(context, kube::Request::Create(resource, ns, WriteJson(object)));
}

Result<RawJson> Cancel(const Context& context, const kube::Client& client, kube::Resource resource,
                       std::string_view ns, std::string_view name, std::string_view status) {
  // "add" sets a member that is there as well as one that is not; "replace" needs it there.
  const json::array patch{json::object{{"op", "add"}, {"path", "/spec/status"}, {"value", status}}};
  return client.Relay(context, kube::Request::JsonPatch(resource, ns, name, WriteJson(patch)));
}

}  // namespace

json::value ArrayOrString::ToJson() const {
  if (type == "string") return json::value(string_val);
  return veltrane::ToJson(array_val);
}

Status ArrayOrString::FromJson(const json::value& value) {
  *this = {};
  if (value.is_string()) {
    type = "string";
    string_val = value.get_string();
    return {};
  }
  type = "array";
  if (value.is_null()) return {};
  const auto fail = [&] {
    return Fail("json: cannot unmarshal {} into a parameter value of texts", WriteJson(value));
  };
  if (!value.is_array()) return fail();
  auto& list = array_val.emplace();
  for (const auto& item : value.get_array()) {
    if (!item.is_string()) return fail();
    list.emplace_back(item.get_string());
  }
  return {};
}

Status ArrayOrString::CanWrite() const {
  if (type == "string" || type == "array") return {};
  return Fail("impossible ArrayOrString.Type: {}", Quote(type));
}

Result<RawJson> StartTask(const Context& context, const kube::Client& client, TaskKind kind,
                          std::string_view ns, std::string_view name, const TektonBodyParams& body,
                          bool preview) {
  TRY(CanWrite(body.params));
  const std::string_view ref_kind = kind == TaskKind::kTask ? "Task" : "ClusterTask";
  json::object run{
      {"apiVersion", kTaskRuns.ApiVersion()},
      {"kind", "TaskRun"},
      {"metadata", RunMetadata(ns, name)},
      {"spec",
       {{"params", ToJson(body.params)}, {"taskRef", {{"kind", ref_kind}, {"name", name}}}}},
  };
  return Submit(context, client, kTaskRuns, ns, std::move(run), preview);
}

Result<RawJson> StartPipeline(const Context& context, const kube::Client& client,
                              std::string_view ns, std::string_view name, const PipelineSpec& body,
                              bool preview) {
  TRY(CanWrite(body.params));
  PipelineSpec spec = body;
  spec.pipeline_ref.name = name;
  json::object run{
      {"apiVersion", kPipelineRuns.ApiVersion()},
      {"kind", "PipelineRun"},
      {"metadata", RunMetadata(ns, name)},
      {"spec", ToJson(spec)},
  };
  return Submit(context, client, kPipelineRuns, ns, std::move(run), preview);
}

Result<RawJson> CancelTaskRun(const Context& context, const kube::Client& client,
                              std::string_view ns, std::string_view name) {
  return Cancel(context, client, kTaskRuns, ns, name, "TaskRunCancelled");
}

Result<RawJson> CancelPipelineRun(const Context& context, const kube::Client& client,
                                  std::string_view ns, std::string_view name) {
  return Cancel(context, client, kPipelineRuns, ns, name, "PipelineRunCancelled");
}

Result<RawJson> CreatePipelineResource(const Context& context, const kube::Client& client,
                                       std::string_view ns, bool preview,
                                       const PipelineResourceSimplified& body) {
  json::array params;
  for (const auto& [key, value] :
       {std::pair{"url", &body.url}, {"digest", &body.digest}, {"revision", &body.revision}}) {
    if (!value->empty()) params.push_back(json::object{{"name", key}, {"value", *value}});
  }
  json::object metadata{{"name", body.name}};
  if (!ns.empty()) metadata["namespace"] = ns;
  json::object spec{{"type", body.type}};
  if (!params.empty()) spec["params"] = std::move(params);
  json::object resource{
      {"apiVersion", kPipelineResources.ApiVersion()},
      {"metadata", std::move(metadata)},
      {"kind", "PipelineResource"},
      {"spec", std::move(spec)},
  };
  return Submit(context, client, kPipelineResources, ns, std::move(resource), preview);
}

}  // namespace veltrane::tekton
