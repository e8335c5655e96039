/*
 * Exercises per-user directories on a real file system: setting up, cleaning, migrating one user's
 * home to another, measuring trees and touching files. A manager works on the paths of its router,
 * so a user id has to be set before the directories are made. Managers with the same id share the
 * same paths, which lets one manager check what another did. Migration sets the user's old home
 * aside, moves the source in, and puts the old home back if the move fails.
 */
#include "app/LXFileManager.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/foundation/NSBundle.h"
#include "tests/support/TempDir.h"

namespace {

// Uses lstat, so a link reports its own size and not its target's. A path that cannot be read
// gives -1, which no real entry has.
int64_t entrySize(const std::string& path) {
  struct stat status;
  return ::lstat(path.c_str(), &status) == 0 ? status.st_size : -1;
}

class LXFileManagerTest : public ::testing::Test {
 protected:
  // Declared before the manager, because members are built in order and the temporary home has to
  // be in place first.
  ScopedAppHome home;
  Ref<LXFileManager> manager = LXFileManager::init();

  bool exists(const std::string& path) const { return manager->fileExistsAtPath(path); }
  bool isDirectory(const std::string& path) const {
    bool directory = false;
    return manager->fileExistsAtPath(path, &directory) && directory;
  }
  // A user's home and cache with one file each, named after the user.
  Ref<LXFileManager> userWithFiles(uint64_t userID) {
    auto user = LXFileManager::init();
    // The id comes before the set-up, which does nothing without one. It also gives the paths
    // dereferenced below their values.
    user->router()->setUserID(userID);
    user->setupUserDirectories();
    writeTextFile(*user->router()->sqlitePath(), "db of " + std::to_string(userID));
    writeTextFile(*user->router()->cachePath() + "/cached", "cache of " + std::to_string(userID));
    return user;
  }
};

TEST_F(LXFileManagerTest, EnsuringAFilePathMakesOnlyItsParents) {
  const std::string file = home.path() + "/a/b/c/file.txt";
  // False says the last component is a file, so the path is made up to c and the file is left to
  // its writer.
  manager->ensurePathAccessible(file, false);
  EXPECT_TRUE(isDirectory(home.path() + "/a/b/c"));
  EXPECT_FALSE(exists(file));

  manager->ensurePathAccessible(home.path() + "/x/y", true);
  EXPECT_TRUE(isDirectory(home.path() + "/x/y"));

  writeTextFile(home.path() + "/a/b/c/keep", "kept");
  manager->ensurePathAccessible(home.path() + "/a/b/c", true);
  EXPECT_EQ(readTextFile(home.path() + "/a/b/c/keep"), "kept") << "an existing directory is left alone";
}

TEST_F(LXFileManagerTest, SetUpMakesBothDirectoriesOnceAndKeepsTheHomeOutOfBackups) {
  manager->router()->setUserID(42);
  const std::string userHome = *manager->router()->homePath();
  const std::string cache = *manager->router()->cachePath();
  manager->setupUserDirectories();
  EXPECT_TRUE(isDirectory(userHome));
  EXPECT_TRUE(isDirectory(cache));
  EXPECT_EQ(manager->extendedAttribute(userHome, LXFileManager::kExcludedFromBackupAttribute), Data(std::string_view("1")));

  writeTextFile(userHome + "/db.sqlite", "rows");
  writeTextFile(cache + "/downloading", "part");
  const auto before = manager->subpathsOfDirectoryAtPath(home.path());
  manager->setupUserDirectories();
  EXPECT_EQ(manager->subpathsOfDirectoryAtPath(home.path()), before);
  EXPECT_EQ(readTextFile(userHome + "/db.sqlite"), "rows");
}

TEST_F(LXFileManagerTest, WithoutAUserOrASourceNothingIsTouched) {
  manager->setupUserDirectories();
  manager->cleanUpUserDirectories();
  manager->migrateUserDirectoriesFromUserID(7);
  EXPECT_FALSE(exists(home.path() + "/Documents/users"));
  auto user = userWithFiles(42);
  // 0 stands for no user, and 42 is the destination itself; accepting it would move a home aside
  // and then find no source.
  user->migrateUserDirectoriesFromUserID(0);
  user->migrateUserDirectoriesFromUserID(42);
  EXPECT_EQ(readTextFile(*user->router()->sqlitePath()), "db of 42") << "neither no user nor oneself is a source";
}

TEST_F(LXFileManagerTest, CleaningCachesLeavesTheHomeAndCleaningDirectoriesRemovesBoth) {
  auto user = userWithFiles(42);
  user->cleanUpUserCaches();
  EXPECT_FALSE(exists(*user->router()->cachePath()));
  EXPECT_EQ(readTextFile(*user->router()->sqlitePath()), "db of 42");

  user->cleanUpUserCaches();  // nothing left to delete is no trouble
  user->cleanUpUserDirectories();
  EXPECT_FALSE(exists(*user->router()->homePath()));
  EXPECT_FALSE(exists(*user->router()->cachePath()));
}

TEST_F(LXFileManagerTest, MigrationReplacesTheHomeWithTheAnonymousOneAndDropsItsCaches) {
  auto anonymous = userWithFiles(7);
  auto user = userWithFiles(42);
  // This file exists only at the destination, so it tells replacing from merging: a merge would
  // keep it.
  writeTextFile(*user->router()->homePath() + "/only-mine", "old");
  user->migrateUserDirectoriesFromUserID(7);

  EXPECT_EQ(readTextFile(*user->router()->sqlitePath()), "db of 7");
  EXPECT_FALSE(exists(*user->router()->homePath() + "/only-mine")) << "the home is replaced as a whole";
  EXPECT_FALSE(exists(*anonymous->router()->homePath()));
  EXPECT_FALSE(exists(*anonymous->router()->cachePath()));
  EXPECT_EQ(readTextFile(*user->router()->cachePath() + "/cached"), "cache of 42");
  EXPECT_EQ(manager->contentsOfDirectoryAtPath(home.path() + "/Documents/users"), std::vector<std::string>{"42"})
      << "no copy is left aside";
}

TEST_F(LXFileManagerTest, MigrationIntoAUserWithoutAHomeMovesTheAnonymousOneIn) {
  auto anonymous = userWithFiles(7);
  auto user = LXFileManager::init();
  user->router()->setUserID(42);
  user->migrateUserDirectoriesFromUserID(7);
  EXPECT_EQ(readTextFile(*user->router()->sqlitePath()), "db of 7");
  EXPECT_FALSE(exists(*anonymous->router()->homePath()));
}

// Deleting the home first would leave the user with nothing to open.
TEST_F(LXFileManagerTest, MigrationWithoutAnAnonymousHomeKeepsTheUsersHome) {
  auto user = userWithFiles(42);
  user->migrateUserDirectoriesFromUserID(7);
  EXPECT_EQ(readTextFile(*user->router()->sqlitePath()), "db of 42");
}

// Replaces just the move step, so the rest of the migration runs as it is and has to deal with the
// failure.
class FailingMoveFileManager : public LXFileManager {
 protected:
  bool moveUserHome(const std::string& source, const std::string& destination) const override {
    // Half a move: the destination is started, then the move gives up.
    createDirectoryAtPath(destination, true);
    writeTextFile(destination + "/partial", "x");
    (void)source;
    // False comes after the destination exists, so the old home can only return once this
    // half-made one is cleared away.
    return false;
  }
};

TEST_F(LXFileManagerTest, AFailedMigrationPutsTheUsersHomeBack) {
  auto anonymous = userWithFiles(7);
  userWithFiles(42);
  // Built directly because init() returns a plain manager, whose move would succeed.
  auto user = std::make_shared<FailingMoveFileManager>();
  user->router()->setUserID(42);
  user->migrateUserDirectoriesFromUserID(7);

  EXPECT_EQ(readTextFile(*user->router()->sqlitePath()), "db of 42");
  EXPECT_FALSE(exists(*user->router()->homePath() + "/partial"));
  EXPECT_EQ(readTextFile(*anonymous->router()->sqlitePath()), "db of 7") << "the source stays for another try";
  EXPECT_EQ(manager->contentsOfDirectoryAtPath(home.path() + "/Documents/users"),
            (std::vector<std::string>{"42", "7"}));
}

TEST_F(LXFileManagerTest, AnAsideCopyLeftByAnInterruptedMigrationIsTheHomeWhenNoneIsThere) {
  auto anonymous = userWithFiles(7);
  auto user = userWithFiles(42);
  const std::string userHome = *user->router()->homePath();
  // Recreates the state after a stop between the two moves: the old home is aside and nothing
  // stands in its place.
  ASSERT_TRUE(user->moveItemAtPath(userHome, userHome + ".migrating"));
  // The move must fail here, otherwise the home of 7 would be moved in and hide whether the aside
  // copy was used.
  auto failing = std::make_shared<FailingMoveFileManager>();
  failing->router()->setUserID(42);
  failing->migrateUserDirectoriesFromUserID(7);
  EXPECT_EQ(readTextFile(userHome + "/db.sqlite"), "db of 42");
  EXPECT_FALSE(exists(userHome + ".migrating"));
}

TEST_F(LXFileManagerTest, TreeSizeCountsEntriesOfDirectoriesFilesAndLinksThemselves) {
  const std::string root = home.path() + "/tree";
  manager->ensurePathAccessible(root, true);
  EXPECT_EQ(manager->accumulatedFileSizeWithPath(root), 0) << "an empty directory";
  EXPECT_EQ(manager->accumulatedFileSizeWithPath(home.path() + "/missing"), 0);

  manager->ensurePathAccessible(root + "/sub", true);
  writeTextFile(root + "/sub/file", std::string(100, 'x'));
  // The root's own entry is not counted, which is why an empty directory gives 0; sub adds its
  // entry size and its file adds 100.
  EXPECT_EQ(manager->accumulatedFileSizeWithPath(root), 100 + entrySize(root + "/sub"));
  EXPECT_EQ(manager->accumulatedFileSizeWithPath(root + "/"), 100 + entrySize(root + "/sub"))
      << "a trailing slash is not doubled";

  // Far larger than any link entry, so following the link would push the size past the limit of
  // 1000 below.
  writeTextFile(home.path() + "/large", std::string(100000, 'y'));
  ASSERT_TRUE(manager->createSymbolicLinkAtPath(root + "/link", home.path() + "/large"));
  ASSERT_TRUE(manager->createSymbolicLinkAtPath(root + "/loop", root));
  EXPECT_EQ(manager->fileSizeWithPath(root + "/link"), entrySize(root + "/link"));
  EXPECT_LT(manager->fileSizeWithPath(root + "/link"), 1000);
  EXPECT_EQ(manager->accumulatedFileSizeWithPath(root),
            100 + entrySize(root + "/sub") + entrySize(root + "/link") + entrySize(root + "/loop"));
  EXPECT_EQ(manager->fileSizeWithPath(home.path() + "/missing"), 0);
}

TEST_F(LXFileManagerTest, TreeSizeOfAWideTreeCountsEveryFile) {
  const std::string root = home.path() + "/wide";
  manager->ensurePathAccessible(root, true);
  // All files lie directly in the root, so no directory sizes enter: 5000 files of 2 bytes give
  // 10000.
  for (int i = 0; i < 5000; ++i) writeTextFile(root + "/f" + std::to_string(i), "ab");
  EXPECT_EQ(manager->accumulatedFileSizeWithPath(root), 10000);
}

TEST_F(LXFileManagerTest, TreeSizeOfADeepTreeCountsEveryLevel) {
  std::string deep = home.path() + "/deep";
  for (int i = 0; i < 1000; ++i) deep += "/d";
  manager->ensurePathAccessible(deep, true);
  writeTextFile(deep + "/leaf", "abc");
  int64_t directories = 0;
  // Climbs from the deepest directory by cutting the two characters of /d each time, and stops at
  // the root, which is not counted. The 3 added below is the leaf's text.
  for (std::string level = deep; level != home.path() + "/deep"; level = level.substr(0, level.size() - 2)) {
    directories += entrySize(level);
  }
  EXPECT_EQ(manager->accumulatedFileSizeWithPath(home.path() + "/deep"), directories + 3);
}

TEST_F(LXFileManagerTest, TouchingAPathMovesItsModificationDateToNow) {
  const std::string file = home.path() + "/old";
  writeTextFile(file, "x");
  // Date 0 is the start of 2001. The limit of 3e8 seconds below is about nine and a half years
  // later, so only a date that was really moved passes.
  ASSERT_TRUE(manager->setAttributes(Value(Value::Dictionary{{NSFileModificationDate, Value(Date::fromReferenceDate(0))}}), file));
  manager->touchPath(file);
  const Value attributes = manager->attributesOfItemAtPath(file);
  ASSERT_TRUE(attributes.isDictionary());
  EXPECT_GT(attributes[NSFileModificationDate].date().timeIntervalSinceReferenceDate(), 3e8);
}

}  // namespace
