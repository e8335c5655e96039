#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/sqlite/DBDatabase.h"
#include "tests/support/TempDir.h"
#include "tests/tools/ServeProcess.h"

namespace {

bool containsText(const std::string& text, const std::string& needle) { return text.find(needle) != std::string::npos; }

// The line that starts with `prefix`, without its line end; "" when there is none.
std::string lineOf(const std::string& text, const std::string& prefix) {
  size_t at = text.rfind("\n" + prefix);
  at = text.rfind(prefix, 0) == 0 ? 0 : at == std::string::npos ? at : at + 1;
  if (at == std::string::npos) return "";
  return text.substr(at, text.find('\n', at) - at);
}

// `qor sync` restores the session like the app at start and runs one round of the runtime's manager.
TEST(SyncCommandTest, OneRoundPerProcessReportsEveryKind) {
  ServedHome served;
  ServeProcess& serve = served.serve();
  ASSERT_TRUE(served.started()) << serve.text();
  int status = -1;

  std::string refused = runQor("sync", &status);
  EXPECT_EQ(status, 1);
  EXPECT_TRUE(containsText(refused, "not signed in")) << refused;
  runQor("login --user reader --password-stdin < " + served.password(), &status);
  ASSERT_EQ(status, 0);
  for (int round = 0; round < 2; ++round) {
    std::string out = runQor("sync", &status);
    EXPECT_EQ(status, 0) << out;
    for (const char* kind : {"annotation: up 0, ", "bookmark: up 0, ", "progress: up 0, "})
      EXPECT_TRUE(containsText(out, kind)) << out;
    EXPECT_TRUE(containsText(out, "unsynced 0\n")) << out;
  }
  for (const char* arguments : {"sync --watch 0", "sync --watch x", "sync extra"}) {
    std::string out = runQor(arguments, &status);
    EXPECT_EQ(status, 2) << arguments << "\n" << out;
  }
  EXPECT_EQ(serve.stop(), 0);
  // Two rounds, two change queries; nothing else failed.
  EXPECT_FALSE(containsText(serve.text(), " 500 ")) << serve.text();
}

// Each round says per kind how many works it refreshed, skipped as refreshed
// within the minute, and failed, apart.
TEST(SyncCommandTest, RefreshedSkippedAndFailedWorksAreCountedApart) {
  ServedHome served;
  ServeProcess& serve = served.serve();
  ASSERT_TRUE(served.started()) << serve.text();
  int status = -1;
  runQor("login --user reader --password-stdin < " + served.password(), &status);
  ASSERT_EQ(status, 0);
  runQor("download 1", &status);
  ASSERT_EQ(status, 0);
  // The download's first round refreshed the works a moment ago: the bookmark
  // goes up, and its works is not fetched again within the minute.
  runQor("notes 1 bookmark 1001 111 5", &status);
  ASSERT_EQ(status, 0);
  std::string first = runQor("sync", &status);
  EXPECT_EQ(status, 0) << first;
  // The bookmark went up with this round or already with the notes command's own.
  EXPECT_TRUE(containsText(lineOf(first, "bookmark: "),
                           ", refreshed works 0, skipped 1, failed 0, rows 1 -> 1, unsynced 0"))
      << first;
  // Two minutes later, as far as the stats rows can tell (aged last: every
  // command's runtime may start a round of its own).
  runQor("notes 1 bookmark 1001 111 6", &status);
  ASSERT_EQ(status, 0);
  DBDatabase database;
  ASSERT_TRUE(database.open(served.home().path() + "/Documents/users/1001/db.sqlite",
                            [](SQLiteConnection&, int32_t&) { return true; }));
  database.executeUpdate("UPDATE LXBookmarkSyncStats SET refreshTime = refreshTime - 120");
  database.close();
  std::string later = runQor("sync", &status);
  EXPECT_EQ(status, 0) << later;
  EXPECT_TRUE(containsText(lineOf(later, "bookmark: "),
                           ", refreshed works 1, skipped 0, failed 0, rows 2 -> 2, unsynced 0"))
      << later;
  EXPECT_EQ(serve.stop(), 0);
}

// Two devices of one user are two homes; every command is its own process. What
// one device writes reaches the other through `qor sync`.
class SyncBetweenTwoDevices : public ::testing::Test {
 protected:
  void SetUp() override {
    url = startedServerURL(serve);
    ASSERT_FALSE(url.empty()) << serve.text();
    target = std::make_unique<ScopedEnvironmentVariable>("QOR_SERVER", url.c_str());
    writeTextFile(dir.file("password"), "fixture-pass-1\n");
  }

  // Standard output alone.
  std::string qor(const TempDir& device, const std::string& arguments) {
    ScopedEnvironmentVariable appHome("APP_HOME", device.path().c_str());
    std::string out;
    int status = runCommand(qorExecutable() + " " + arguments + " 2> " + dir.file("stderr"), &out);
    EXPECT_EQ(status, 0) << arguments << "\n" << out << readTextFile(dir.file("stderr"));
    return out;
  }

  // Signed in, with the sample book on the shelf.
  void signInWithTheSample(const TempDir& device) {
    qor(device, "login --user reader --password-stdin < " + dir.file("password"));
    qor(device, "download 1");
  }

  // A works refreshed within the last minute is not fetched again: the device's
  // last refresh is made two minutes older, as if that time had passed.
  void later(const TempDir& device) {
    DBDatabase database;
    ASSERT_TRUE(database.open(device.path() + "/Documents/users/1001/db.sqlite",
                              [](SQLiteConnection&, int32_t&) { return true; }));
    for (const char* table : {"LXBookmarkSyncStats", "LXAnnotationSyncStats"})
      database.executeUpdate(std::string("UPDATE ") + table + " SET refreshTime = refreshTime - 120");
    database.close();
  }

  ScopedAppHome home;
  TempDir deviceA, deviceB, dir;
  ServeProcess serve{{"--port", "0"}};
  std::string url;
  std::unique_ptr<ScopedEnvironmentVariable> target;
};

TEST_F(SyncBetweenTwoDevices, NotesWrittenOnOneReachTheOther) {
  signInWithTheSample(deviceA);
  qor(deviceA, "notes 1 bookmark 1001 111 5");
  qor(deviceA, "notes 1 underline 1001 111 10 111 30");
  qor(deviceA, "notes 1 note 1001 112 0 112 10 'kept in a ledger'");
  EXPECT_TRUE(containsText(qor(deviceA, "sync"), "unsynced 0\n"));
  const std::string all = qor(deviceA, "notes 1");
  EXPECT_TRUE(containsText(all, "bookmark 1001 111 5: ")) << all;
  EXPECT_TRUE(containsText(all, "  kept in a ledger\n")) << all;

  signInWithTheSample(deviceB);
  later(deviceB);
  qor(deviceB, "sync");
  EXPECT_EQ(qor(deviceB, "notes 1"), all);
  EXPECT_EQ(serve.stop(), 0);
}

// A removal on B reaches A; the rest stays on both.
TEST_F(SyncBetweenTwoDevices, ARemovalOnOneReachesTheOtherAndTheRestStaysOnBoth) {
  signInWithTheSample(deviceA);
  qor(deviceA, "notes 1 bookmark 1001 111 5");
  qor(deviceA, "notes 1 underline 1001 111 10 111 30");
  qor(deviceA, "sync");
  signInWithTheSample(deviceB);
  later(deviceB);
  qor(deviceB, "sync");

  qor(deviceB, "notes 1 unbookmark 1001 111 5");
  EXPECT_TRUE(containsText(qor(deviceB, "sync"), "unsynced 0\n"));
  later(deviceA);
  qor(deviceA, "sync");
  std::string rest = qor(deviceA, "notes 1");
  EXPECT_FALSE(containsText(rest, "bookmark 1001")) << rest;
  EXPECT_TRUE(containsText(rest, "underline 1001 111 10 111 30: ")) << rest;
  EXPECT_EQ(qor(deviceB, "notes 1"), rest);
  EXPECT_EQ(serve.stop(), 0);
}

}  // namespace
