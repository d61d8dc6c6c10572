#include <sstream>

#include <toml++/toml.h>

#include "base/config/formats.h"

namespace veltrane {

Result<json::value> ParseToml(std::string_view text) {
  try {
    std::ostringstream as_json;
    as_json << toml::json_formatter(toml::parse(text));
    return ParseJson(as_json.str());
  } catch (const toml::parse_error& fault) {
    return Fail("toml: line {}: {}", fault.source().begin.line, fault.description());
  }
}

}  // namespace veltrane
