/*
 * Runs the engine's path and file functions against real files, links and directories made in a
 * fresh temporary directory per test, and compares pure path operations with tables of expected
 * strings. The path type is also tested for where it keeps its text, inline or in a heap block,
 * and for what a move leaves behind. Failures are expected as return values such as false,
 * not_found or an empty path.
 */
#include "engine/base/FileSystem.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/TempDir.h"

using namespace veltrix::utility;

namespace {

std::vector<std::string> components_of(const char* path) {
  std::vector<std::string> result;
  // Each view is copied into a string, so the result outlives the components it came from.
  for (const PathComponent& component : split_path(FilePath(path))) result.emplace_back(component.view());
  return result;
}

}  // namespace

TEST(FileSystemTest, StatusTellsLinksFromTheirTargets) {
  TempDir dir;
  writeTextFile(dir.file("file"), "12345");
  ASSERT_EQ(::mkdir(dir.file("dir").c_str(), 0700), 0);
  // A relative target is resolved from the directory that holds the link, so these links work
  // whatever the working directory is.
  ASSERT_EQ(::symlink("file", dir.file("to-file").c_str()), 0);
  ASSERT_EQ(::symlink("dir", dir.file("to-dir").c_str()), 0);
  ASSERT_EQ(::symlink("missing", dir.file("dangling").c_str()), 0);
  struct Case {
    const char* name;
    bool follow;
    FileType type;
  } cases[] = {
      {"file", false, FileType::regular},         {"dir", false, FileType::directory},
      {"to-file", false, FileType::symbolic_link}, {"to-file", true, FileType::regular},
      {"to-dir", true, FileType::directory},       {"dangling", false, FileType::symbolic_link},
      {"dangling", true, FileType::not_found},     {"missing", false, FileType::not_found},
  };
  for (const Case& c : cases)
    EXPECT_EQ(path_status(FilePath(dir.file(c.name)), c.follow).type, c.type) << c.name << " follow " << c.follow;
  // is_directory judges the link itself, so a link to a directory is none. By the same rule the
  // dangling link below exists although its target does not.
  EXPECT_FALSE(is_directory(FilePath(dir.file("to-dir"))));
  EXPECT_TRUE(is_directory(FilePath(dir.file("dir"))));
  EXPECT_TRUE(exists(FilePath(dir.file("dangling"))));
  EXPECT_EQ(path_status(FilePath(), true).type, FileType::not_found);
}

TEST(FileSystemTest, StatusGivesSizePermissionsOwnerFirstAndTimes) {
  TempDir dir;
  writeTextFile(dir.file("file"), "12345");
  // Owner 6, group 4 and others 1 are three different digits, so permissions read in the wrong
  // order would fail. Setting them with chmod keeps the umask out of the result.
  ASSERT_EQ(::chmod(dir.file("file").c_str(), 0641), 0);
  FileStatus status = path_status(FilePath(dir.file("file")), false);
  EXPECT_EQ(status.size, 5u);
  EXPECT_EQ(status.permissions, owner_read | owner_write | group_read | others_execute);
  EXPECT_GT(status.modification_time, 1600000000);
  EXPECT_GT(status.access_time, 1600000000);
}

TEST(FileSystemTest, ShortPathsStayInlineAndLongOnesMoveToTheHeap) {
  FilePath near_full(std::string(1000, 'a'));
  // 1000 characters, one inserted slash and 19 more make 1020.
  append_path(near_full, FilePath(std::string(19, 'b')));
  EXPECT_EQ(near_full.size(), 1020u);
  EXPECT_TRUE(near_full.is_inline());

  FilePath long_path(std::string(1025, 'a'));
  EXPECT_FALSE(long_path.is_inline());
  // 1025 characters and the terminator need 1026 bytes; 1040 is the next multiple of 16.
  EXPECT_EQ(long_path.capacity(), 1040u);
  EXPECT_EQ(long_path.c_str()[1025], '\0');
}

TEST(FileSystemTest, MovingALongPathHandsItsBlockOver) {
  FilePath source(std::string(2000, 'p'));
  // Taken before the move: finding the same address in the target proves that no text was copied.
  // The path must be long, since an inline one has no block to hand over.
  const char* block = source.c_str();
  FilePath target(std::move(source));
  EXPECT_EQ(target.c_str(), block);
  EXPECT_TRUE(source.empty());
  EXPECT_TRUE(source.is_inline());
  EXPECT_STREQ(source.c_str(), "");
  // A moved-from path is an empty inline one that can be assigned and used again.
  source = FilePath("again");
  EXPECT_EQ(source.view(), "again");
  // This time a short path is moved into a target that holds a heap block.
  target = std::move(source);
  EXPECT_EQ(target.view(), "again");
  EXPECT_EQ(source.size(), 0u);
}

TEST(FileSystemTest, JoiningPutsOneSlashBetween) {
  struct Case {
    const char* base;
    const char* more;
    const char* joined;
  } cases[] = {
      {"/tmp/", "a", "/tmp/a"}, {"a", "/b", "a/b"}, {"/", "a", "/a"},   {"a", "b", "a/b"},
      {"", "b", "b"},           {"a", "", "a"},     {"a//", "b", "a//b"},
  };
  // One slash is added or dropped at the seam when needed, and none when either side is empty.
  // Slashes already doubled in the base stay.
  for (const Case& c : cases) {
    FilePath base(c.base);
    append_path(base, FilePath(c.more));
    EXPECT_EQ(base.view(), c.joined) << c.base << " + " << c.more;
  }
}

// A leading slash is a component of its own, and a doubled or trailing slash yields an empty one.
TEST(FileSystemTest, SplittingKeepsEmptyComponents) {
  EXPECT_EQ(components_of(""), std::vector<std::string>{});
  EXPECT_EQ(components_of("/a/b"), (std::vector<std::string>{"/", "a", "b"}));
  EXPECT_EQ(components_of("a//b"), (std::vector<std::string>{"a", "", "b"}));
  EXPECT_EQ(components_of("a/b/"), (std::vector<std::string>{"a", "b", ""}));
  EXPECT_EQ(components_of("a-component-longer-than-sixteen/b"),
            (std::vector<std::string>{"a-component-longer-than-sixteen", "b"}));
}

TEST(FileSystemTest, FileNameIsTheLastNonEmptyComponent) {
  struct Case {
    const char* path;
    const char* name;
  } cases[] = {{"", ""}, {"plain", "plain"}, {"a/b/", "b"}, {"/", "/"}, {"/usr/lib/x.so", "x.so"}};
  // "a/b/" splits into "a", "b" and an empty component, which is passed over to give "b".
  for (const Case& c : cases) EXPECT_EQ(file_name(FilePath(c.path)).view(), c.name) << c.path;
}

TEST(FileSystemTest, CreateDirectoriesMakesEveryMissingLevel) {
  TempDir dir;
  FilePath deep(dir.file("a/b/c"));
  EXPECT_TRUE(create_directories(deep));
  EXPECT_TRUE(is_directory(deep));
  // Asking for directories that exist succeeds here, whereas create_directory below returns false
  // for one that is already there.
  EXPECT_TRUE(create_directories(deep));  // all there already

  writeTextFile(dir.file("file"), "");
  // A regular file in the middle of the path cannot hold a directory, so the whole call fails.
  EXPECT_FALSE(create_directories(FilePath(dir.file("file/b/c"))));
  EXPECT_FALSE(create_directories(FilePath()));
  EXPECT_FALSE(create_directory(FilePath()));
  EXPECT_TRUE(create_directory(FilePath(dir.file("single"))));
  EXPECT_FALSE(create_directory(FilePath(dir.file("single"))));
}

TEST(FileSystemTest, UniquePathsReplaceEachPercentByAHexDigit) {
  FilePath temp = temp_directory_path();
  ASSERT_FALSE(temp.empty());
  // The temporary path ends in a slash, which lets unique_path put its name directly behind it.
  EXPECT_EQ(temp.view(), std::string(std::getenv("APP_HOME")) + "/tmp/");
  FilePath one = unique_path("x%");
  std::string expected_prefix = std::string(temp.view()) + "x";
  ASSERT_EQ(one.size(), expected_prefix.size() + 1);
  EXPECT_EQ(one.view().substr(0, expected_prefix.size()), expected_prefix);
  EXPECT_NE(std::string("0123456789abcdef").find(one.view().back()), std::string::npos);

  // Sixteen random hex digits make 2^64 names, so two equal ones are not to be expected by chance.
  FilePath a = unique_path("%%%%-%%%%-%%%%-%%%%");
  FilePath b = unique_path("%%%%-%%%%-%%%%-%%%%");
  EXPECT_NE(a, b);
  EXPECT_TRUE(unique_path("").empty());
  EXPECT_TRUE(unique_path(nullptr).empty());
}

TEST(FileSystemTest, CurrentPathIsTheWorkingDirectory) {
  char buffer[4096];
  ASSERT_NE(::getcwd(buffer, sizeof buffer), nullptr);
  EXPECT_EQ(current_path().view(), buffer);
}
