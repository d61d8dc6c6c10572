// Whole files, read and replaced.
#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

#include "base/result.h"

namespace veltrane {

Result<std::string> ReadFile(const std::string& path);

// What a file's metadata said when its bytes were read.
struct FileStamp {
  using Time = std::chrono::system_clock::time_point;

  bool operator==(const FileStamp&) const = default;

  uint64_t device = 0;
  uint64_t inode = 0;
  int64_t size = -1;
  Time modified;
  Time changed;  // of the content or of the metadata, which no one can set back
  Time read;     // by the clock, just before the bytes were
};

struct StampedFile {
  std::string content;
  FileStamp stamp;
};

// The file's bytes, and its metadata as it was when they were read.
Result<StampedFile> ReadStampedFile(const std::string& path);

// Whether the file at `path`, after one `stat`, certainly still holds the bytes that were read
// under `stamp`: the same file, of the same size, changed last at the same moment. A file that
// had changed less than two seconds before it was read never counts as unchanged, since a file
// system's clock may tick that seldom and a second change within the same tick would then look
// like none.
bool IsUnchanged(const std::string& path, const FileStamp& stamp);

// What was last made of each of some files, kept while the file is unchanged. Holds at most
// `most` files, and forgets them all when it would hold more. Thread-safe.
template <typename T>
class FileMemo {
 public:
  explicit FileMemo(size_t most = 1) : most_(most) {}

  // What was last made of the file, or null; and whether the file is unchanged since.
  std::pair<std::shared_ptr<const T>, bool> Find(const std::string& path) const {
    std::unique_lock lock(mutex_);
    const auto found = kept_.find(path);
    if (found == kept_.end()) return {};
    auto [stamp, made] = found->second;
    lock.unlock();
    return {made, IsUnchanged(path, stamp)};
  }

  void Keep(const std::string& path, const FileStamp& stamp, std::shared_ptr<const T> made) {
    const std::lock_guard lock(mutex_);
    if (kept_.size() >= most_ && !kept_.contains(path)) kept_.clear();
    kept_.insert_or_assign(path, std::pair(stamp, std::move(made)));
  }

 private:
  const size_t most_;
  mutable std::mutex mutex_;
  std::map<std::string, std::pair<FileStamp, std::shared_ptr<const T>>, std::less<>> kept_;
};

// Whether there is certainly nothing at `path`, as opposed to something that cannot be read.
bool IsAbsent(const std::string& path);

// Whether `path` leads to something other than a folder.
bool IsFile(const std::string& path);

// Creates the folder and its missing parents. A failure shows when the folder is used.
void CreateFolders(const std::string& path);

// Replaces the file's content in one step and durably: whatever happens to the process, a reader
// finds the old content or the new. An existing file keeps its mode, and a symbolic link its
// target; a new file gets 0644 less the umask.
Status ReplaceFile(const std::string& path, std::string_view content);

}  // namespace veltrane
