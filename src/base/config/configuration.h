// The settings that a program starts with: a file, overridden by the environment.
#pragma once

#include <map>
#include <span>
#include <string>
#include <string_view>

#include "base/environment.h"
#include "base/json.h"

namespace veltrane {

// Settings by dotted key, in any case. The variable of a key is the key in upper case with "_" for
// "."; one that is set and not empty wins over the file. Threads may share it once it is loaded.
class Configuration {
 public:
  explicit Configuration(env::Variables environment = {}) : environment_(std::move(environment)) {}

  // Reads the first file named "config" with one of the extensions json, toml, yaml, yml,
  // properties, props, prop and hcl, looking in each of `folders` in turn. A file contributes all
  // of its settings or none.
  Status Load(std::span<const std::string> folders);

  // Empty when nothing sets the key.
  std::string Text(std::string_view key) const;
  bool Flag(std::string_view key) const;

  // The keys that the file names, as a tree of their effective values, fit for a log: the value of
  // `secret_key` is masked.
  json::object Dump(std::string_view secret_key) const;

 private:
  void Flatten(const std::string& key, const json::value& value);

  env::Variables environment_;
  std::map<std::string, std::string> file_;
};

}  // namespace veltrane
