/*
 * Parses a kubeconfig into a document and an index of its entries by section and name, with the
 * base64 values decoded along the way. The index holds views into the file's own document, so the
 * object is filled in place behind its pointer and handed out as const. KubeconfigReader::Read
 * stands in front and parses only when the text differs from the last.
 */
#include "kube/config/kubeconfig_file.h"

#include <filesystem>

#include "base/base64.h"
#include "base/file.h"
#include "base/path.h"
#include "base/yaml.h"

namespace veltrane::kube {
namespace {

// JSON is nearly YAML, but not in its escapes.
Result<json::value> ParseDocument(std::string_view text, Scalars scalars) {
  // When neither parser accepts the text, the error is the YAML parser's.
  auto document = ParseJson(text);
  return document ? document : ParseYaml(text, scalars);
}

JsonView Named(JsonView list, std::string_view name) {
  for (const JsonView entry : list.Items()) {
    if (entry["name"].TextView() == name) return entry;
  }
  return {};
}

}  // namespace

Result<std::shared_ptr<const KubeconfigFile>> KubeconfigFile::Parse(const std::string& path,
                                                                    std::string text) {
  std::shared_ptr<KubeconfigFile> file(new KubeconfigFile);
  file->document_ = TRY(ParseDocument(text, Scalars::kText));
  file->text_ = std::move(text);
  std::error_code ignored;
  file->folder_ = FolderOf(std::filesystem::absolute(path, ignored).native());

  const JsonView document = file->document_;
  if (document.Exists() && !document.IsObject()) return Fail("not a kubeconfig: not a mapping");
  for (const auto& [section, word] :
       {std::pair{kCluster, "cluster"}, {kContext, "context"}, {kUser, "user"}}) {
    const JsonView list = document[word + std::string("s")];
    if (list.Exists() && !list.IsArray())
      return Fail("not a kubeconfig: \"{}s\" is not a list", word);
    for (const JsonView entry : list.Items()) {
      // emplace leaves an existing key alone, so the first of several entries with one name
      // counts.
      file->entries_.emplace(std::pair(section, entry["name"].TextView()), entry[word]);
      for (const auto& member : entry[word].Members()) {
        // A failed decoding is stored as its result and does not fail Parse: bad data of one user
        // surfaces only when Decode is asked for it.
        const std::string_view data = JsonView(member.value()).TextView();
        if (member.key().ends_with("-data") && !data.empty())
          file->decoded_.try_emplace(data, DecodeBase64(data));
      }
    }
  }
  return file;
}

const JsonView* KubeconfigFile::Find(Section section, std::string_view name) const {
  const auto found = entries_.find({section, name});
  return found == entries_.end() ? nullptr : &found->second;
}

Result<std::string> KubeconfigFile::Decode(std::string_view text) const {
  const auto found = decoded_.find(text);
  return found == decoded_.end() ? DecodeBase64(text) : found->second;
}

json::value KubeconfigFile::ClusterExtension(std::string_view cluster,
                                             std::string_view name) const {
  const JsonView* entry = Find(kCluster, cluster);
  if (entry == nullptr || !Named((*entry)["extensions"], name).Exists()) return nullptr;
  // Extensions are rare, and the only place where the type of a scalar is not known beforehand.
  const json::value typed = ParseDocument(text_, Scalars::kTyped).value_or(nullptr);
  // Named takes the first match, as the index does, so both parses look at the same cluster.
  const JsonView extensions = Named(JsonView(typed)["clusters"], cluster)["cluster"]["extensions"];
  // Copied, because `typed` ends with this call.
  return Named(extensions, name)["extension"].Copy();
}

std::string KubeconfigFile::Resolve(std::string_view path) const {
  return path.starts_with('/') ? std::string(path) : JoinPath(folder_, path);
}

Result<std::shared_ptr<const KubeconfigFile>> KubeconfigReader::Read(const std::string& path) {
  auto [last, unchanged] = parsed_.Find(path);
  if (unchanged) return last;
  auto read = ReadStampedFile(path);
  if (!read && IsAbsent(path)) return nullptr;
  auto [text, stamp] = TRY(std::move(read));
  // For an equal text the same pointer is kept under the new stamp. KubeconfigLoader compares
  // these pointers, so a file that was merely touched does not make it build again.
  auto file =
      last && last->text() == text ? last : TRY(KubeconfigFile::Parse(path, std::move(text)));
  parsed_.Keep(path, stamp, file);
  return file;
}

}  // namespace veltrane::kube
