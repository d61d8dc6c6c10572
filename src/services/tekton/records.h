// The bodies that start Tekton runs.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/json.h"
#include "base/record.h"

namespace veltrane::tekton {

// A parameter's value. Its JSON form is a bare text or a bare list of texts, never an object.
struct ArrayOrString {
  // "string" or "array"; empty when the body gave no value, which cannot be written.
  std::string type;
  std::string string_val;
  // Absent for a null.
  std::optional<std::vector<std::string>> array_val;

  // A text for the type "string", else a list or null. Check CanWrite first.
  json::value ToJson() const;
  // A text, or else a list of texts or null; anything else fails.
  Status FromJson(const json::value& value);
  // Fails for a type that has no JSON form.
  Status CanWrite() const;

  static constexpr auto kRecord =
      Record("ArrayOrString",
      Field(&ArrayOrString::type, "Type", "type"),
      Field(&ArrayOrString::string_val, "StringVal", "stringVal"),
      Field(&ArrayOrString::array_val, "ArrayVal", "arrayVal"));
};

struct ParamTekton {
  std::string name;
  ArrayOrString value;

  static constexpr auto kRecord =
      Record("ParamTekton",
      Field(&ParamTekton::name, "Name", "name"),
      Field(&ParamTekton::value, "Value", "value"));
};

// Absent parameters are written as null, and an empty list as an empty one.
using Params = std::optional<std::vector<ParamTekton>>;

// The body that starts a task or a cluster task.
struct TektonBodyParams {
  Params params;

  static constexpr auto kRecord =
      Record("TektonBodyParams", Field(&TektonBodyParams::params, "Param", "params"));
};

struct PipelineRef {
  std::string name;

  static constexpr auto kRecord = Record("PipelineRef", Field(&PipelineRef::name, "Name", "name"));
};

struct ResourcesRef {
  std::string name;

  static constexpr auto kRecord = Record("ResourcesRef", Field(&ResourcesRef::name, "Name", "name"));
};

struct ResourcesPipelines {
  std::string name;
  ResourcesRef resource_ref;

  static constexpr auto kRecord =
      Record("ResourcesPipelines",
      Field(&ResourcesPipelines::name, "Name", "name"),
      Field(&ResourcesPipelines::resource_ref, "ResourcesRef", "resourceRef"));
};

// The body that starts a pipeline, and the spec of its run. Its "pipelineRef" is replaced by the
// pipeline that the route names.
struct PipelineSpec {
  Params params;
  PipelineRef pipeline_ref;
  std::optional<std::vector<ResourcesPipelines>> resources;

  static constexpr auto kRecord =
      Record("PipelineSpec",
      Field(&PipelineSpec::params, "Parameters", "params"),
      Field(&PipelineSpec::pipeline_ref, "PipelineRef", "pipelineRef"),
      Field(&PipelineSpec::resources, "Resources", "resources"));
};

// The body that makes a pipeline resource. Its namespace is not used: the query's is.
struct PipelineResourceSimplified {
  std::string name;
  std::string ns;
  std::string type;
  std::string revision;
  std::string url;
  std::string digest;

  static constexpr auto kRecord = Record("PipelineResourceSimplified",
      Field(&PipelineResourceSimplified::name, "Name", "name"),
      Field(&PipelineResourceSimplified::ns, "Namespace", "namespace"),
      Field(&PipelineResourceSimplified::type, "Type", "type"),
      Field(&PipelineResourceSimplified::revision, "Revision", "revision"),
      Field(&PipelineResourceSimplified::url, "URL", "url"),
      Field(&PipelineResourceSimplified::digest, "Digest", "digest"));
};

}  // namespace veltrane::tekton
