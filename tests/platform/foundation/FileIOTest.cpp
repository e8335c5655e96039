#include "platform/foundation/FileIO.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> namesIn(const std::string& directory) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(directory)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Dates the file back, as a writer killed long ago would have left it.
void makeOld(const std::string& path) {
  struct timespec times[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

bool writeText(const std::string& path, const std::string& text) {
  return writeFileAtomically(path, text.data(), text.size());
}

TEST(FileIOTest, AnAtomicWriteLeavesOnlyItsFile) {
  TempDir dir;
  ASSERT_TRUE(writeText(dir.file("manifest.new"), "one"));
  ASSERT_TRUE(writeText(dir.file("manifest.new"), "two"));
  EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"manifest.new"});
  EXPECT_EQ(readTextFile(dir.file("manifest.new")), "two");
}

// What writers killed mid-write left goes with the next write into the
// directory; everything that could be anything else stays.
TEST(FileIOTest, TheNextWriteIntoADirectoryRemovesLeftoverTemporaries) {
  TempDir dir;
  TempDir other;
  struct Entry {
    const char* name;
    bool old;
    bool removed;
  } entries[] = {
      {"manifest.new", true, false},
      {"manifest.new.tmp-Ab3xYz", true, true},  // a leftover of this version
      {"manifest.new.Qk7Pzm", true, true},      // of earlier versions, beside its file
      {"cover.jpg.tmp-zzzzzz", true, true},
      {"manifest.new.tmp-Fr3sh1", false, false},  // a moment old: a writer may be about to rename it
      {"lone.Qk7Pzm", true, false},               // no "lone" beside it
      {"cover.new.Zp4qRt", true, true},           // a pending file, renamed away once taken
      {"cover.new.Zp4qRs", false, false},
      {"db.sqlite", true, false},
      {"notes", true, false},
      {"notes.backup", true, false},  // an extension, not random letters
      {"notes.tmp-Ab3", true, false},
  };
  for (const Entry& entry : entries) {
    writeTextFile(dir.file(entry.name), entry.name);
    if (entry.old) makeOld(dir.file(entry.name));
  }
  // One a live writer holds, and a directory named like a temporary.
  writeTextFile(dir.file("held.tmp-Lk9aaa"), "held");
  makeOld(dir.file("held.tmp-Lk9aaa"));
  int held = ::open(dir.file("held.tmp-Lk9aaa").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  fs::create_directory(dir.file("folder.tmp-Dir123"));
  writeTextFile(other.file("manifest.new.tmp-Ab3xYz"), "elsewhere");
  makeOld(other.file("manifest.new.tmp-Ab3xYz"));

  ASSERT_TRUE(writeText(dir.file("state.plist"), "state"));
  ::close(held);

  std::vector<std::string> expected = {"folder.tmp-Dir123", "held.tmp-Lk9aaa", "state.plist"};
  for (const Entry& entry : entries)
    if (!entry.removed) expected.push_back(entry.name);
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(namesIn(dir.path()), expected);
  for (const Entry& entry : entries) {
    if (entry.removed) continue;
    EXPECT_EQ(readTextFile(dir.file(entry.name)), entry.name);
  }
  EXPECT_EQ(namesIn(other.path()), std::vector<std::string>{"manifest.new.tmp-Ab3xYz"}) << "a directory not written";
}

}  // namespace
