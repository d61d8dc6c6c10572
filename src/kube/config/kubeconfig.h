// From kubeconfig files to a connection, by kubectl's rules.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <span>

#include "http/client/proxy.h"
#include "kube/config/config.h"
#include "kube/config/kubeconfig_file.h"

namespace veltrane::kube {

// Builds connections from kubeconfig files, and checks their certificates and keys as it builds
// them. A connection once built is kept, one for each context,
// and given again while the parsed files and the proxies are the same and every file that it names
// by path, such as a certificate, is certainly unchanged (`IsUnchanged`); otherwise it is built
// afresh. What it gives is the caller's own copy. Thread-safe.
class KubeconfigLoader {
 public:
  // The connection of `context`, or of the files' current context when that is empty. Of several
  // definitions of a name the first wins; empty paths and absent files are skipped. `proxies` apply
  // to a cluster that names no proxy of its own. Credentials are never sent over plain HTTP.
  Result<Config> Load(std::span<const std::string> paths, std::string_view context,
                      const http::ProxySettings& proxies);

 private:
  struct Built;
  static constexpr size_t kMostKept = 256;

  KubeconfigReader reader_;
  std::mutex building_;  // held while a connection is built, which takes about a millisecond
  std::mutex mutex_;
  std::map<std::string, std::shared_ptr<const Built>, std::less<>> built_;
};

}  // namespace veltrane::kube
