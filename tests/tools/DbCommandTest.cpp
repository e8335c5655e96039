/*
 * Runs the db command on files the tests prepare in a temporary directory, and checks its exit
 * status and report. With --migrate the command creates or replaces the database and brings it to
 * version 3; without it, the tests have it report on a file or refuse it. Where a test needs rows
 * or another version, it writes them through its own SQLite connection first.
 */
#include <gtest/gtest.h>

#include "platform/sqlite/SQLiteConnection.h"
#include "tests/support/TempDir.h"

TEST(DbCommand, ShowsVersionAndRowCounts) {
  TempDir dir;
  std::string path = dir.file("db.sqlite");
  int status = 0;
  std::string out = runQor("db --migrate " + path, &status);
  ASSERT_EQ(status, 0) << out;
  EXPECT_NE(out.find("user_version: 3\nLXLocalShelfItem: 0\nLXBookmark: 0\n"), std::string::npos) << out;
  {
    // The block ends this connection before the next process opens the file.
    auto db = SQLiteConnection::open(path);
    ASSERT_TRUE(db->execute("INSERT INTO LXLocalShelfItem (publicationID, creationDate) VALUES (1, 0), (2, 0)"));
  }
  out = runQor("db " + path, &status);
  EXPECT_EQ(status, 0);
  // The whole output is compared, so a table added, renamed or reordered has to be changed here
  // too.
  EXPECT_EQ(out, "path: " + path +
                     "\nuser_version: 3\nLXLocalShelfItem: 2\nLXBookmark: 0\nLXBookmarkSyncStats: 0\n"
                     "LXAnnotation: 0\nLXAnnotationSyncStats: 0\nLXProgress: 0\nLXProgressSyncStats: 0\n"
                     "LXSearchHistory: 0\n");
}

TEST(DbCommand, RefusesWhatIsNoDatabase) {
  TempDir dir;
  int status = 0;
  std::string out = runQor("db " + dir.file("missing.sqlite"), &status);
  EXPECT_EQ(status, 1);
  EXPECT_NE(out.find("no database at"), std::string::npos);
  // Long enough to hold a SQLite header but without one, so it is the content that gets refused.
  writeTextFile(dir.file("junk"), std::string(2048, 'j'));
  out = runQor("db " + dir.file("junk"), &status);
  EXPECT_EQ(status, 1);
  EXPECT_NE(out.find("not a database"), std::string::npos);
  // An empty file is a database without tables.
  writeTextFile(dir.file("empty"), "");
  out = runQor("db " + dir.file("empty"), &status);
  EXPECT_EQ(status, 0);
  EXPECT_NE(out.find("user_version: 0\nLXLocalShelfItem: absent\n"), std::string::npos) << out;
}

TEST(DbCommand, NamesTheFileKeptAsideWhenItCouldNotBeMigrated) {
  TempDir dir;
  std::string path = dir.file("db.sqlite");
  {
    auto db = SQLiteConnection::open(path);
    ASSERT_TRUE(db->execute("CREATE TABLE keep (x)"));
    // One above the version 3 that --migrate produces, so the file has to be set aside; the 4
    // returns in its new name.
    ASSERT_TRUE(db->setUserVersion(4));
  }
  int status = 0;
  std::string out = runQor("db --migrate " + path, &status);
  ASSERT_EQ(status, 0) << out;
  EXPECT_NE(out.find("qor db: the old database could not be read and is kept aside as \"db.sqlite.unmigrated-4-"),
            std::string::npos)
      << out;
  // Every later look names it, and the migration is not told again.
  out = runQor("db --migrate " + path, &status);
  EXPECT_EQ(status, 0);
  // The path now holds the new version 3 database, so this run has nothing to migrate.
  EXPECT_EQ(out.find("qor db:"), std::string::npos) << out;
  EXPECT_NE(out.find("user_version: 3\nkept aside: " + path + ".unmigrated-4-"), std::string::npos) << out;
}
