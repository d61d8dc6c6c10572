// Readers for the formats of the configuration file that are neither JSON nor YAML.
#pragma once

#include <string_view>

#include "base/json.h"

namespace veltrane {

Result<json::value> ParseToml(std::string_view text);

// A Java properties file, as one flat object of texts.
Result<json::value> ParseProperties(std::string_view text);

// HCL's attributes and blocks, without expressions. A block's labels nest like further blocks.
Result<json::value> ParseHcl(std::string_view text);

}  // namespace veltrane
