#include "base/file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>

#include "base/descriptor.h"
#include "base/path.h"
#include "base/random.h"

namespace veltrane {
namespace {

// Fills the new file `temporary` and renames it to `path`. Sets errno when it returns false.
bool WriteAndRename(const std::string& temporary, const std::string& path,
                    std::string_view content) {
  const Descriptor file(open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
  if (!file) return false;
  struct stat existing{};
  if (stat(path.c_str(), &existing) == 0 && fchmod(file.get(), existing.st_mode & 07777) != 0) {
    return false;
  }
  while (!content.empty()) {
    const ssize_t written = TEMP_FAILURE_RETRY(write(file.get(), content.data(), content.size()));
    if (written < 0) return false;
    content.remove_prefix(written);
  }
  return fsync(file.get()) == 0 && rename(temporary.c_str(), path.c_str()) == 0;
}

FileStamp::Time Time(const timespec& time) {
  return FileStamp::Time(std::chrono::duration_cast<FileStamp::Time::duration>(
      std::chrono::seconds(time.tv_sec) + std::chrono::nanoseconds(time.tv_nsec)));
}

FileStamp Stamp(const struct stat& info, FileStamp::Time read) {
  return {.device = info.st_dev,
          .inode = info.st_ino,
          .size = info.st_size,
          .modified = Time(info.st_mtim),
          .changed = Time(info.st_ctim),
          .read = read};
}

}  // namespace

Result<StampedFile> ReadStampedFile(const std::string& path) {
  const auto now = std::chrono::system_clock::now();
  const Descriptor file(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  struct stat info{};
  if (!file || fstat(file.get(), &info) != 0) {
    const int cause = errno;
    return FailSystem("open " + path, cause);
  }
  StampedFile read{.stamp = Stamp(info, now)};

  // The size is only a hint: pipes and the files of /proc have none.
  std::string& content = read.content;
  content.resize(info.st_size + 1);
  for (size_t size = 0;;) {
    if (size == content.size()) content.resize(2 * size + 4096);
    const ssize_t count =
        TEMP_FAILURE_RETRY(::read(file.get(), &content[size], content.size() - size));
    if (count < 0) {
      const int cause = errno;
      return FailSystem("read " + path, cause);
    }
    size += count;
    if (count == 0 || (S_ISREG(info.st_mode) && std::cmp_equal(size, info.st_size))) {
      content.resize(size);
      return read;
    }
  }
}

Result<std::string> ReadFile(const std::string& path) { return TRY(ReadStampedFile(path)).content; }

bool IsUnchanged(const std::string& path, const FileStamp& stamp) {
  constexpr auto kCoarsestTick = std::chrono::seconds(2);
  struct stat info{};
  return stamp.read - stamp.changed >= kCoarsestTick && stat(path.c_str(), &info) == 0 &&
         S_ISREG(info.st_mode) && Stamp(info, stamp.read) == stamp;
}

bool IsAbsent(const std::string& path) {
  return access(path.c_str(), F_OK) != 0 && (errno == ENOENT || errno == ENOTDIR);
}

bool IsFile(const std::string& path) {
  struct stat info{};
  return stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

void CreateFolders(const std::string& path) {
  std::error_code ignored;
  std::filesystem::create_directories(path, ignored);
}

Status ReplaceFile(const std::string& path, std::string_view content) {
  std::error_code unresolved;
  std::string target = std::filesystem::canonical(path, unresolved);
  if (unresolved) target = path;

  const std::string temporary = fmt::format("{}.{}.tmp", target, RandomStringDefined(8));
  if (!WriteAndRename(temporary, target, content)) {
    const int cause = errno;
    unlink(temporary.c_str());
    return FailSystem("write " + path, cause);
  }
  // The rename itself is durable once the folder is.
  const Descriptor folder(open(FolderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder) fsync(folder.get());
  return {};
}

}  // namespace veltrane
