// YAML, read into JSON values. Safe for hostile input: cyclic or exploding aliases and absurd
// nesting are errors.
#pragma once

#include <string_view>
#include <vector>

#include "base/json.h"

namespace veltrane {

// What becomes of scalars without quotes. A null is null either way.
enum class Scalars {
  kText,   // they keep their text: 1.10 is "1.10" and true is "true"
  kTyped,  // booleans and numbers become JSON's
};

// Every document of the stream. Aliases and merge keys are resolved.
Result<std::vector<json::value>> ParseYamlStream(std::string_view text, Scalars scalars);

// The first document; null when there is none.
Result<json::value> ParseYaml(std::string_view text, Scalars scalars);

// Like ParseYaml, but tolerant: stores the first document in `document` as far as it was read
// before a fault.
Status ParseYamlPartly(std::string_view text, Scalars scalars, json::value& document);

}  // namespace veltrane
