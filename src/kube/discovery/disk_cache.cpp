/*
 * Keeps two sorts of JSON file below one folder. Load and Store handle a context's whole resource
 * list, which expires by the age of its file, while Fetch files single answers under a hash of
 * their URL and asks the server whether each is still current. Fetch only adds files; Store prunes
 * both sorts. A failed read counts as a miss and a failed write is dropped, so callers then fall
 * back on the server.
 */
#include "kube/discovery/disk_cache.h"

#include <algorithm>
#include <filesystem>

#include "base/digest.h"
#include "base/file.h"
#include "base/path.h"
#include "base/record_json.h"

namespace veltrane::kube {
namespace {

namespace fs = std::filesystem;

constexpr std::chrono::hours kFreshness(24);
constexpr size_t kMostAnswers = 4096;
// With the 64 digits of the hash, a cut name has 224 characters, below the 255 that common file
// systems allow.
constexpr size_t kLongestFolderName = 160;

struct StoredResources {
  std::string server;
  std::vector<ServedResource> resources;

  static constexpr auto kRecord =
      Record("StoredResources",
      Field(&StoredResources::server, "Server", "server"),
      Field(&StoredResources::resources, "Resources", "resources"));
};

struct StoredAnswer {
  std::string tag;
  json::object document;

  static constexpr auto kRecord =
      Record("StoredAnswer",
      Field(&StoredAnswer::tag, "Tag", "etag"),
      Field(&StoredAnswer::document, "Document", "document"));
};

template <typename T>
Result<T> ReadStored(const std::string& path) {
  return Decode<T>(TRY(ReadFile(path)));
}

void WriteStored(const std::string& path, const RawJson& content) {
  CreateFolders(FolderOf(path));
  static_cast<void>(ReplaceFile(path, content.text));
}

// Removes the oldest entries of `folder` until `most` are left.
void Prune(const std::string& folder, size_t most) {
  std::error_code error;
  std::vector<std::pair<fs::file_time_type, fs::path>> entries;
  // A folder that does not exist yet gives the end iterator at once, so nothing is pruned.
  for (fs::directory_iterator entry(folder, error), end; entry != end; entry.increment(error)) {
    entries.emplace_back(entry->last_write_time(error), entry->path());
  }
  // Newest first: of 130 entries with `most` at 128, those at indexes 128 and 129 go.
  std::ranges::sort(entries, std::greater());
  for (size_t i = most; i < entries.size(); ++i) fs::remove_all(entries[i].second, error);
}

}  // namespace

std::string ContextFolderName(std::string_view context) {
  std::string name = http::EscapeQueryText(context);
  // A name of ".." becomes "%2E.", which no longer means the parent folder.
  if (name.starts_with('.')) name.replace(0, 1, "%2E");
  if (!name.empty() && name.size() <= kLongestFolderName) return name;
  // The hash of the full name tells apart long names that share their first 160 characters.
  return name.substr(0, kLongestFolderName) + Sha256Hex(context);
}

std::string DiskCache::FileOf(const Config& config) const {
  return fmt::format("{}/discovery/{}/resources.json", folder_, ContextFolderName(config.context));
}

std::optional<std::vector<ServedResource>> DiskCache::Load(const Config& config) const {
  const std::string path = FileOf(config);
  std::error_code error;
  const auto written = fs::last_write_time(path, error);
  if (error || fs::file_time_type::clock::now() - written > kFreshness) return std::nullopt;
  auto stored = ReadStored<StoredResources>(path);
  // The context may have been pointed at another server since the file was written.
  if (!stored || stored->server != config.endpoint.server.Text()) return std::nullopt;
  return std::move(stored->resources);
}

void DiskCache::Store(const Config& config, const std::vector<ServedResource>& resources) const {
  WriteStored(FileOf(config), ToRawJson(StoredResources{config.endpoint.server.Text(), resources}));
  Prune(folder_ + "/discovery", kMostContexts);
  Prune(folder_ + "/http", kMostAnswers);
}

Result<json::object> DiskCache::Fetch(const Context& context, const Client& client,
                                      Request request) const {
  const std::string url = client.config().endpoint.server.Text() + TRY(request.Build()).target;
  const std::string path = fmt::format("{}/http/{}", folder_, Sha256Hex(url));
  auto stored = ReadStored<StoredAnswer>(path);

  auto answer =
      client.Send(context, stored ? std::move(request).Header("If-None-Match", stored->tag)
                                  : std::move(request));
  // Send reports 304 as a failure, though it means that the stored document is still current. Any
  // other failure goes to the caller, even when a document is stored.
  if (stored && !answer && answer.error().peer_status == 304) return std::move(stored->document);
  const auto response = TRY(std::move(answer));
  TRY(ScanAnswer(response.body));
  auto document = TRY(ParseJsonObject(response.body));
  // Without a tag an answer could not be revalidated later, so it is not written.
  if (const std::string tag(response.headers.Get("ETag")); !tag.empty()) {
    WriteStored(path, ToRawJson(StoredAnswer{tag, document}));
  }
  return document;
}

}  // namespace veltrane::kube
