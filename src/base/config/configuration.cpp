#include "base/config/configuration.h"

#include "base/config/formats.h"
#include "base/file.h"
#include "base/log.h"
#include "base/path.h"
#include "base/text.h"
#include "base/yaml.h"

namespace veltrane {
namespace {

Result<json::value> ParseYamlTexts(std::string_view text) {
  return ParseYaml(text, Scalars::kText);
}

struct Format {
  std::string_view file_name;
  Result<json::value> (*parse)(std::string_view);
};

constexpr Format kFormats[] = {
    {"config.json", ParseJson},
    {"config.toml", ParseToml},
    {"config.yaml", ParseYamlTexts},
    {"config.yml", ParseYamlTexts},
    {"config.properties", ParseProperties},
    {"config.props", ParseProperties},
    {"config.prop", ParseProperties},
    {"config.hcl", ParseHcl},
};

}  // namespace

Status Configuration::Load(std::span<const std::string> folders) {
  for (const auto& folder : folders) {
    for (const auto& [file_name, parse] : kFormats) {
      const std::string path = JoinPath(folder, file_name);
      if (!IsFile(path)) continue;
      const auto text = TRY(ReadFile(path));
      const auto settings = TRY(Explain(path, parse(text)));
      if (!settings.is_object() && !settings.is_null()) return Fail("{}: not a mapping", path);
      for (const auto& member : JsonView(settings).Members()) Flatten(member.key(), member.value());
      return {};
    }
  }
  return Fail("no file named \"config\" in {}", Join(folders, " or "));
}

void Configuration::Flatten(const std::string& key, const json::value& value) {
  if (const auto* object = value.if_object()) {
    for (const auto& member : *object)
      Flatten(key + "." + std::string(member.key()), member.value());
  } else {
    const bool literal = value.is_bool() || value.is_number();
    file_[ToLower(key)] = literal ? WriteJson(value) : JsonView(value).Text();
  }
}

std::string Configuration::Text(std::string_view key) const {
  const auto variable = environment_.find(ReplaceAll(ToUpper(key), ".", "_"));
  if (variable != environment_.end() && !variable->second.empty()) return variable->second;
  const auto setting = file_.find(ToLower(key));
  return setting == file_.end() ? "" : setting->second;
}

bool Configuration::Flag(std::string_view key) const {
  return ParseBool(Text(key)).value_or(false);
}

json::object Configuration::Dump(std::string_view secret_key) const {
  json::object tree;
  for (const auto& [key, unused] : file_) {
    const auto path = Split(key, '.');
    json::object* parent = &tree;
    for (const auto& step : std::span(path).first(path.size() - 1))
      parent = &ObjectAt(*parent, {step});
    (*parent)[path.back()] =
        EqualsIgnoreCase(key, secret_key) ? std::string(log::kMask) : Text(key);
  }
  return tree;
}

}  // namespace veltrane
