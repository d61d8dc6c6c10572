// Kubeconfig files, parsed only when they have changed.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "base/file.h"
#include "base/json.h"

namespace veltrane::kube {

// One file's entries. Never changes once it is made.
class KubeconfigFile {
 public:
  enum Section { kCluster, kContext, kUser };

  // `text` is YAML or JSON.
  static Result<std::shared_ptr<const KubeconfigFile>> Parse(const std::string& path,
                                                             std::string text);

  const std::string& text() const { return text_; }
  std::string_view current_context() const {
    return JsonView(document_)["current-context"].TextView();
  }

  // The body of the entry of that name; null when the file has none. Its scalars are texts.
  const JsonView* Find(Section section, std::string_view name) const;

  // The bytes of base64 `text`, a value of this file, decoded when the file was parsed.
  Result<std::string> Decode(std::string_view text) const;

  // The named extension of a cluster, with its booleans and numbers; null when there is none.
  json::value ClusterExtension(std::string_view cluster, std::string_view name) const;

  // A path that the file names, made absolute against the file's own folder.
  std::string Resolve(std::string_view path) const;

 private:
  KubeconfigFile() = default;

  std::string folder_;
  std::string text_;
  json::value document_;
  std::map<std::pair<Section, std::string_view>, JsonView> entries_;
  // Certificates and keys are decoded once, not at every request. Keyed by their texts.
  std::map<std::string_view, Result<std::string>> decoded_;
};

// Looks at a file at every call, reads its bytes again unless it is certainly unchanged
// (`IsUnchanged`), and reuses the last parse while they are the same. Thread-safe.
class KubeconfigReader {
 public:
  // Null when there is no such file.
  Result<std::shared_ptr<const KubeconfigFile>> Read(const std::string& path);

 private:
  static constexpr size_t kMostFilesKept = 256;
  FileMemo<KubeconfigFile> parsed_{kMostFilesKept};
};

}  // namespace veltrane::kube
