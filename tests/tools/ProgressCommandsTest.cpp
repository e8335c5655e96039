/*
 * Follows a reading position between two devices of one user through a local `qor serve`, then
 * empties one device and looks at what is left. Each device is a home directory, chosen by
 * APP_HOME for a single command, while QOR_SERVER points them all at the same server. The steps
 * build on each other: sign in, install the book, save on A, read on B, save on B, read on A,
 * purge A. A second test covers malformed arguments and starts no server.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/TempDir.h"
#include "tests/tools/ServeProcess.h"

namespace {

bool reportHas(const std::string& text, const std::string& needle) { return text.find(needle) != std::string::npos; }

// The sample book as works 31 of user 1001 on a device, copied as a download leaves it.
void installSample(const TempDir& device) {
  namespace fs = std::filesystem;
  const std::string works = device.path() + "/Documents/users/1001/publications/works_31";
  // Copies into a fresh directory, one level deep: copy_file throws if the target exists, so
  // install once per device.
  fs::create_directories(works);
  for (const auto& entry : fs::directory_iterator(sourceDir() + "/resources/sample/book"))
    fs::copy_file(entry.path(), works + "/" + entry.path().filename().string());
}

// Two devices of one user are two homes; every command is its own process.
TEST(ProgressCommandsTest, PositionsTravelBetweenTwoDevicesAndPurgeEmptiesOne) {
  ScopedAppHome home;
  TempDir deviceA, deviceB, nobody, dir;
  // Port 0 lets the system pick a free one, so the address is known only once the server has
  // started.
  ServeProcess serve({"--port", "0"});
  std::string url = startedServerURL(serve);
  ASSERT_FALSE(url.empty()) << serve.text();
  ScopedEnvironmentVariable target("QOR_SERVER", url.c_str());
  writeTextFile(dir.file("password"), "fixture-pass-1\n");
  // Runs one command as the given device. APP_HOME is set only until the lambda returns, so
  // successive calls can switch devices. The status is checked here and the output is left to the
  // caller.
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

  // A position is checked against the works' text, which must be there.
  EXPECT_TRUE(reportHas(qor(deviceA, "progress 31 1001 111 5", 1), "works 31 is not installed: the position was not saved"));
  installSample(deviceA);
  installSample(deviceB);
  // Places the works does not have are never saved, so never offered to another device.
  EXPECT_TRUE(reportHas(qor(deviceA, "progress 31 9999 111 5", 1), "package 9999 is not in works 31"));
  EXPECT_TRUE(reportHas(qor(deviceA, "progress 31 1001 99999 0", 1), "paragraph 99999 is not in package 1001"));
  EXPECT_TRUE(reportHas(qor(deviceA, "progress 31 1001 111 999999", 1), "offset 999999 is past the end of paragraph 111"));
  // Still nothing on either side: the refused saves above were neither kept on the device nor
  // sent.
  EXPECT_TRUE(reportHas(qor(deviceA, "progress 31", 0), "this device: none\nremote: none\n"));

  std::string a = qor(deviceA, "progress 31 1001 111 5", 0);
  EXPECT_TRUE(reportHas(a, "this device: package 1001 paragraph 111 offset 5, updated ")) << a;
  // Uploaded, yet \"remote\" stays none: the device's own position is not offered back to it.
  EXPECT_TRUE(reportHas(a, " (uploaded)\nremote: none\n")) << a;

  std::string b = qor(deviceB, "progress 31", 0);
  EXPECT_TRUE(reportHas(b, "this device: none\n")) << b;
  EXPECT_TRUE(reportHas(b, "remote: package 1001 paragraph 111 offset 5, updated ")) << b;
  // Skips the 10 characters of \"by device \" and keeps the text up to the next space, the id
  // under which the server knows A.
  std::string deviceOfA = b.substr(b.find("by device ") + 10);
  deviceOfA = deviceOfA.substr(0, deviceOfA.find(' '));
  EXPECT_FALSE(deviceOfA.empty());

  b = qor(deviceB, "progress 31 1001 112 0", 0);
  EXPECT_TRUE(reportHas(b, "this device: package 1001 paragraph 112 offset 0")) << b;
  // B's later save does not move A: its own place stays at paragraph 111, and 112 is shown beside
  // it as the remote one.
  a = qor(deviceA, "progress 31", 0);
  EXPECT_TRUE(reportHas(a, "this device: package 1001 paragraph 111 offset 5")) << a;
  EXPECT_TRUE(reportHas(a, "remote: package 1001 paragraph 112 offset 0")) << a;
  // The remote place came from B, so it must not carry A's id.
  EXPECT_FALSE(reportHas(a, "by device " + deviceOfA)) << "the other device's id: " << a;

  // A purge keeps the user signed in on empty storage.
  std::string purged = qor(deviceA, "purge", 0);
  EXPECT_TRUE(reportHas(purged, "Deleted the local data of user 1001")) << purged;
  EXPECT_TRUE(reportHas(qor(deviceA, "whoami", 0), "id: 1001\n"));
  // Looks into the store itself: the database is there again and its LXProgress table has no rows.
  std::string db = qor(deviceA, "db " + deviceA.path() + "/Documents/users/1001/db.sqlite", 0);
  EXPECT_TRUE(reportHas(db, "LXProgress: 0\n")) << db;
  // The purge reaches only the device; the server still has B's position.
  a = qor(deviceA, "progress 31", 0);
  EXPECT_TRUE(reportHas(a, "this device: none\nremote: package 1001 paragraph 112 offset 0")) << a;

  EXPECT_EQ(serve.stop(), 0);
}

// Syntax alone decides these cases, so no sign-in or installed book is needed. Ids start at 1, so
// 0 is refused for a works or a package, while an offset of 0 is valid and used above. Numbers too
// long for an integer must be refused, not wrapped or cut short.
TEST(ProgressCommandsTest, MisusesAreRefusedBeforeAnythingIsSent) {
  ScopedAppHome home;
  struct Case {
    const char* arguments;
    const char* message;
    // Misuse exits with 2, unlike the refusals of well-formed commands above, which exit with 1.
    int status = 2;
  } cases[] = {
      {"progress", "qor progress: missing WORKS_ID"},
      {"progress 31 1 2", "qor progress: missing OFF"},
      {"progress x", "qor progress: 'x' is not a works id"},
      {"progress 0", "qor progress: '0' is not a works id"},
      {"progress 99999999999999999999999", "qor progress: '99999999999999999999999' is not a works id"},
      {"progress 31 1 2 3x", "qor progress: '3x' is not an offset"},
      {"progress 31 1 2 -3", "qor progress: '-3' is not an offset"},
      {"progress 31 0 2 3", "qor progress: '0' is not a package id"},
      {"progress 31 1 99999999999999999999 3", "qor progress: '99999999999999999999' is not a paragraph id"},
      {"purge now", "qor purge: extra operand 'now'"},
  };
  for (const auto& c : cases) {
    int status = -1;
    std::string output = runQor(c.arguments, &status);
    EXPECT_EQ(status, c.status) << c.arguments;
    EXPECT_TRUE(reportHas(output, c.message)) << c.arguments << "\n" << output;
  }
}

}  // namespace
