/*
 * Takes unsent rows through a full round trip: lx_keepUnsentRows writes them from one database to
 * a file of their own, and lx_restoreUnsentRows merges that file into a second database and
 * removes it. The fixture's helpers insert rows with a chosen update time and synced flag, and
 * turn a table into one string so that a single comparison covers rows, order and flags.
 */
#include "app/LXUnsentRows.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "app/LXMigration.h"
#include "tests/support/TempDir.h"

namespace {

// Two users' databases of the current schema in a temporary directory: rows
// kept from one go into the other as a sign-in after a sign-out puts them back.
class LXUnsentRowsTest : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running, whose inserts need the tables of both
  // databases.
  void SetUp() override {
    ASSERT_TRUE(LXMigration::lx_openUserDatabaseAtPath(dir.file("before.sqlite"), before).opened);
    ASSERT_TRUE(LXMigration::lx_openUserDatabaseAtPath(dir.file("after.sqlite"), after).opened);
  }
  // Works, package and paragraph are the same for all bookmarks, so the UUID alone tells them
  // apart and updateTime decides which of two is newer.
  static void bookmark(DBDatabase& database, const char* UUID, int64_t offset, double updateTime, bool synced) {
    ASSERT_TRUE(database.executeUpdate(
        "INSERT INTO LXBookmark (UUID, worksID, packageID, paragraphID, paragraphOffset, updateTime, synced) "
        "VALUES (?, 1, 1001, 111, ?, ?, ?)",
        {Value(UUID), Value(offset), Value(updateTime), Value(synced)}));
  }
  static void position(DBDatabase& database, int64_t ID, int64_t paragraph, double updateTime, bool synced,
                       int64_t deviceType = 0) {
    ASSERT_TRUE(database.executeUpdate(
        "INSERT INTO LXProgress (ID, worksID, packageID, paragraphID, deviceType, updateTime, synced) "
        "VALUES (?, 1, 1001, ?, ?, ?, ?)",
        {Value(ID), Value(paragraph), Value(deviceType), Value(updateTime), Value(synced)}));
  }
  // A row reads as UUID@offset, with " synced" added for a sent one, such as "a@1; ". Sorting by
  // UUID keeps the text independent of the order of insertion.
  static std::string bookmarks(DBDatabase& database) {
    std::string out;
    for (const auto& row : database.query("SELECT UUID, paragraphOffset, synced FROM LXBookmark ORDER BY UUID"))
      out += row.at("UUID").string() + "@" + std::to_string(row.at("paragraphOffset").asInt64()) +
             (row.at("synced").asBool() ? " synced" : "") + "; ";
    return out;
  }
  static std::string positions(DBDatabase& database) {
    std::string out;
    for (const auto& row : database.query("SELECT paragraphID, deviceType FROM LXProgress ORDER BY ID"))
      out += std::to_string(row.at("paragraphID").asInt64()) + "/" + std::to_string(row.at("deviceType").asInt64()) +
             "; ";
    return out;
  }

  TempDir dir;
  DBDatabase before, after;
};

TEST_F(LXUnsentRowsTest, OnlyUnsentRowsAreKeptAndTheNewerRowOfEachStays) {
  bookmark(before, "a", 1, 100, false);
  bookmark(before, "b", 2, 100, false);
  bookmark(before, "synced", 3, 100, true);
  position(before, 7, 200, 100, false);
  position(before, 8, 300, 100, true, 2);  // another device's, from the server
  ASSERT_TRUE(before.executeUpdate("INSERT INTO LXLocalShelfItem (publicationID, creationDate) VALUES (1, 0)"));
  // The two rows marked as synced are left out: two of three bookmarks and one of two positions
  // remain.
  EXPECT_EQ(lx_countUnsentRows(before).description(), "notes 0, bookmarks 2, reading positions 1");
  const std::string kept = dir.file("unsent/1001.sqlite");
  ASSERT_EQ(lx_keepUnsentRows(before, kept), StorageFault::none);
  {
    DBDatabase file;
    ASSERT_TRUE(LXMigration::lx_openUserDatabaseAtPath(kept, file).opened);
    EXPECT_EQ(bookmarks(file), "a@1; b@2; ");
    EXPECT_EQ(positions(file), "200/0; ");
    EXPECT_EQ(file.query("SELECT count(*) AS n FROM LXLocalShelfItem").front().at("n").asInt64(), 0);
    // Closed before the restore, which reads this file and then removes it.
    file.close();
  }

  // Signed in again, the database already holds a newer "a" and an older position.
  bookmark(after, "a", 9, 200, false);
  // The kept position has time 100 against 50 here, so paragraph 200 replaces paragraph 100
  // although the row IDs differ (7 and 5). For bookmark "a" it is the other way round: 200 here
  // beats the kept 100, so offset 9 stays.
  position(after, 5, 100, 50, true);
  ASSERT_TRUE(lx_restoreUnsentRows(after, kept));
  EXPECT_EQ(bookmarks(after), "a@9; b@2; ");
  EXPECT_EQ(positions(after), "200/0; ") << "this device's position of the works is one row, the newer";
  // The restored rows are still marked as unsent, so a later sync will find them.
  EXPECT_EQ(lx_countUnsentRows(after).description(), "notes 0, bookmarks 2, reading positions 1");
  EXPECT_FALSE(std::filesystem::exists(kept));
  EXPECT_TRUE(lx_restoreUnsentRows(after, kept)) << "no file: nothing to do";
}

}  // namespace
