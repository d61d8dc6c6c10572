// From kubeconfig files to a connection, by kubectl's rules.
#pragma once

#include <span>

#include "http/client/proxy.h"
#include "kube/config/config.h"
#include "kube/config/kubeconfig_file.h"

namespace veltrane::kube {

// The connection of `context`, or of the files' current context when that is empty. Of several
// definitions of a name the first wins; empty paths and absent files are skipped. `proxies` apply
// to a cluster that names no proxy of its own. Credentials are never sent over plain HTTP.
Result<Config> LoadKubeconfig(KubeconfigReader& reader, std::span<const std::string> paths,
                              std::string_view context, const http::ProxySettings& proxies);

}  // namespace veltrane::kube
