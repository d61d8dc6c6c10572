// Everything it takes to talk to one cluster as one user.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/environment.h"
#include "base/json.h"
#include "http/client/endpoint.h"

namespace veltrane::kube {

// Whom requests act as. All empty: the user of the credentials.
struct Impersonation {
  std::string user;
  std::string uid;
  std::vector<std::string> groups;
  std::map<std::string, std::vector<std::string>> extra;
};

// A command that prints credentials.
struct ExecPlugin {
  std::string api_version;
  std::string command;
  std::vector<std::string> arguments;
  env::Variables environment;
  std::string install_hint;
  // What the command is told about the cluster; empty unless it asked to be.
  json::object cluster_info;
};

// Complete in itself: every file it was made from has been read, and its certificates and key have
// passed `http::TlsSettings::Check`.
struct Config {
  // The name under which the cluster was asked for.
  std::string context;
  http::Endpoint endpoint;
  bool accept_gzip = true;

  // The value of the Authorization header, or empty.
  std::string authorization;
  // Set only when there are no other credentials.
  std::optional<ExecPlugin> exec;
  Impersonation impersonation;
};

}  // namespace veltrane::kube
