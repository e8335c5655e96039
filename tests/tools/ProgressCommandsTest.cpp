#include <gtest/gtest.h>

#include <string>

#include "tests/support/TempDir.h"
#include "tests/tools/ServeProcess.h"

namespace {

bool reportHas(const std::string& text, const std::string& needle) { return text.find(needle) != std::string::npos; }

// Two devices of one user are two homes; every command is its own process.
TEST(ProgressCommandsTest, PositionsTravelBetweenTwoDevicesAndPurgeEmptiesOne) {
  ScopedAppHome home;
  TempDir deviceA, deviceB, nobody, dir;
  ServeProcess serve({"--port", "0"});
  std::string url = startedServerURL(serve);
  ASSERT_FALSE(url.empty()) << serve.text();
  ScopedEnvironmentVariable target("QOR_SERVER", url.c_str());
  writeTextFile(dir.file("password"), "fixture-pass-1\n");
  auto qor = [&](const TempDir& device, const std::string& arguments, int expectedStatus) {
    ScopedEnvironmentVariable appHome("APP_HOME", device.path().c_str());
    int status = -1;
    std::string output = runQor(arguments, &status);
    EXPECT_EQ(status, expectedStatus) << arguments << "\n" << output;
    return output;
  };

  EXPECT_TRUE(reportHas(qor(nobody, "progress 31", 1), "not signed in"));
  EXPECT_TRUE(reportHas(qor(nobody, "purge", 1), "not signed in"));
  qor(deviceA, "login --user reader --password-stdin < " + dir.file("password"), 0);
  qor(deviceB, "login --user reader --password-stdin < " + dir.file("password"), 0);

  std::string a = qor(deviceA, "progress 31 2 40 5", 0);
  EXPECT_TRUE(reportHas(a, "this device: package 2 paragraph 40 offset 5, updated ")) << a;
  EXPECT_TRUE(reportHas(a, " (uploaded)\nremote: none\n")) << a;

  std::string b = qor(deviceB, "progress 31", 0);
  EXPECT_TRUE(reportHas(b, "this device: none\n")) << b;
  EXPECT_TRUE(reportHas(b, "remote: package 2 paragraph 40 offset 5, updated ")) << b;
  std::string deviceOfA = b.substr(b.find("by device ") + 10);
  deviceOfA = deviceOfA.substr(0, deviceOfA.find(' '));
  EXPECT_FALSE(deviceOfA.empty());

  b = qor(deviceB, "progress 31 3 1 0", 0);
  EXPECT_TRUE(reportHas(b, "this device: package 3 paragraph 1 offset 0")) << b;
  a = qor(deviceA, "progress 31", 0);
  EXPECT_TRUE(reportHas(a, "this device: package 2 paragraph 40 offset 5")) << a;
  EXPECT_TRUE(reportHas(a, "remote: package 3 paragraph 1 offset 0")) << a;
  EXPECT_FALSE(reportHas(a, "by device " + deviceOfA)) << "the other device's id: " << a;

  // A purge keeps the user signed in on empty storage.
  std::string purged = qor(deviceA, "purge", 0);
  EXPECT_TRUE(reportHas(purged, "Deleted the local data of user 1001")) << purged;
  EXPECT_TRUE(reportHas(qor(deviceA, "whoami", 0), "id: 1001\n"));
  std::string db = qor(deviceA, "db " + deviceA.path() + "/Documents/users/1001/db.sqlite", 0);
  EXPECT_TRUE(reportHas(db, "LXProgress: 0\n")) << db;
  a = qor(deviceA, "progress 31", 0);
  EXPECT_TRUE(reportHas(a, "this device: none\nremote: package 3 paragraph 1 offset 0")) << a;

  EXPECT_EQ(serve.stop(), 0);
}

TEST(ProgressCommandsTest, MisusesAreRefusedBeforeAnythingIsSent) {
  ScopedAppHome home;
  struct Case {
    const char* arguments;
    const char* message;
    int status = 1;
  } cases[] = {
      {"progress", "expects WORKS_ID"},
      {"progress 31 1 2", "expects WORKS_ID"},
      {"progress x", "WORKS_ID is a positive number"},
      {"progress 0", "WORKS_ID is a positive number"},
      {"progress 99999999999999999999999", "WORKS_ID is a positive number"},
      {"progress 31 1 2 3x", "numbers of 0 or more"},
      {"progress 31 1 2 -3", "usage: qor progress WORKS_ID [PKG PARA OFF]", 2},
      {"purge now", "takes no arguments"},
  };
  for (const auto& c : cases) {
    int status = -1;
    std::string output = runQor(c.arguments, &status);
    EXPECT_EQ(status, c.status) << c.arguments;
    EXPECT_TRUE(reportHas(output, c.message)) << c.arguments << "\n" << output;
  }
}

}  // namespace
