/*
 * Checks that the stamp taken when a file is read tells later whether the file is still the same,
 * and that a FileMemo judges its kept value by such a stamp. SetUp writes a small file in a folder
 * of its own, and TearDown removes the folder. Tests that need a stamp able to match take it from
 * SettledStamp: a fresh one never matches, so with it EveryChangeIsSeen would pass without testing
 * anything.
 */
#include "base/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "results.h"

namespace veltrane {
namespace {

using std::chrono_literals::operator""s;

// The default empties an existing file but keeps it the same file; passing O_APPEND replaces that
// default and adds at the end. A failed ASSERT leaves this helper only, not the test that called
// it.
void Write(const std::string& path, std::string_view content, int flags = O_TRUNC) {
  const int file = open(path.c_str(), O_WRONLY | O_CREAT | flags, 0644);
  ASSERT_GE(file, 0);
  ASSERT_EQ(write(file, content.data(), content.size()), std::ssize(content));
  close(file);
}

// Sets the access and modification times. The change time can't be set this way: the system moves
// it to the present, which is a trace that setting a file back in time leaves.
void SetModified(const std::string& path, const timespec& time) {
  const std::array<timespec, 2> times{time, time};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times.data(), 0), 0);
}

timespec ModifiedOf(const std::string& path) {
  struct stat info{};
  EXPECT_EQ(stat(path.c_str(), &info), 0);
  return info.st_mtim;
}

class FileStampTest : public testing::Test {
 protected:
  void SetUp() override {
    folder_ = testing::TempDir() + "file-stamp-" + std::to_string(getpid());
    std::filesystem::create_directories(folder_);
    path_ = folder_ + "/config";
    Write(path_, "context: a\n");
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  // The stamp of a reading made a while after the last change, when no tick of any clock that a
  // file system keeps could still hide a change.
  FileStamp SettledStamp() const {
    auto read = Must(ReadStampedFile(path_));
    EXPECT_EQ(read.content, "context: a\n");
    // Only the stamp is moved, not the file, which spares a real wait of three seconds.
    read.stamp.read += 3s;
    return read.stamp;
  }

  std::string folder_;
  std::string path_;
};

TEST_F(FileStampTest, AFileJustChangedIsNeverTakenAsUnchanged) {
  const auto read = Must(ReadStampedFile(path_));
  EXPECT_FALSE(IsUnchanged(path_, read.stamp));
  EXPECT_TRUE(IsUnchanged(path_, SettledStamp()));
}

// Each change keeps the size, and what can be kept of the times, of the file that was read.
TEST_F(FileStampTest, EveryChangeIsSeen) {
  // Both texts are 11 bytes long, so a rewrite from "a" to "b" does not show in the size.
  const std::pair<std::string_view, std::function<void(const std::string&)>> kChanges[] = {
      {"rewritten in place", [](const std::string& path) { Write(path, "context: b\n"); }},
      {"rewritten in place, its time set back",
       [](const std::string& path) {
         const timespec before = ModifiedOf(path);
         Write(path, "context: b\n");
         SetModified(path, before);
       }},
      {"replaced by another file, its time set back",
       [](const std::string& path) {
         const timespec before = ModifiedOf(path);
         Write(path + ".new", "context: b\n");
         SetModified(path + ".new", before);
         // The rename puts a different file, with its own inode, under the old path.
         ASSERT_EQ(std::rename((path + ".new").c_str(), path.c_str()), 0);
       }},
      {"truncated", [](const std::string& path) { ASSERT_EQ(truncate(path.c_str(), 0), 0); }},
      {"added to", [](const std::string& path) { Write(path, "x", O_APPEND); }},
      {"touched back in time",
       [](const std::string& path) { SetModified(path, {.tv_sec = 1'000'000'000, .tv_nsec = 0}); }},
      {"removed", [](const std::string& path) { ASSERT_EQ(unlink(path.c_str()), 0); }},
  };
  for (const auto& [change, make] : kChanges) {
    SCOPED_TRACE(change);
    // Undoes the case before, which SettledStamp needs since it expects this very text. The stamp
    // must come after this write and before the change.
    Write(path_, "context: a\n");
    const FileStamp stamp = SettledStamp();
    make(path_);
    EXPECT_FALSE(IsUnchanged(path_, stamp));
  }
}

TEST_F(FileStampTest, AMemoKeepsWhatWasMadeAndTellsWhetherItStillHolds) {
  FileMemo<std::string> memo;
  // A path that was never kept gives a null pointer and false.
  EXPECT_EQ(memo.Find(path_), std::pair(std::shared_ptr<const std::string>(), false));
  const auto made = std::make_shared<const std::string>("a");
  memo.Keep(path_, SettledStamp(), made);
  EXPECT_EQ(memo.Find(path_), std::pair(made, true));
  Write(path_, "context: b\n");
  // The outdated value is still handed out, marked as no longer holding. The pairs compare
  // pointers, so it must be the very object that was kept, not an equal string.
  EXPECT_EQ(memo.Find(path_), std::pair(made, false));
}

}  // namespace
}  // namespace veltrane
