/*
 * Runs `qor templates` as a process against a local `qor serve` and follows the template package
 * through not installed, installed, throttled and failing on a full disk. The commands share the
 * package folder and its metadata.plist under APP_HOME, so their order in a test matters. The last
 * test leaves the command out and talks to the server's download path directly with an HTTP
 * client.
 */
#include <gtest/gtest.h>
#include <httplib.h>

#include <filesystem>
#include <string>

#include "foundation/ZKPropertyListSerialization.h"
#include "tests/support/SmallFileSystem.h"
#include "tests/support/TempDir.h"
#include "tests/tools/ServeProcess.h"

namespace {

// One check cycle of `qor templates --check` against `qor serve`, then the
// hourly throttle.
TEST(TemplatesCommandTest, ACheckInstallsTheServersPackageAndTheNextIsThrottled) {
  ServedHome served;
  ASSERT_TRUE(served.started()) << served.serve().text();
  int status = -1;
  std::string output = runQor("templates", &status);
  EXPECT_EQ(status, 0) << output;
  EXPECT_NE(output.find("version: 0\n"), std::string::npos) << output;
  EXPECT_NE(output.find("last check: never\n"), std::string::npos) << output;

  output = runQor("templates --check", &status);
  EXPECT_EQ(status, 0) << output;
  // A search backwards from position 0 can match only at 0, so this asks whether the output starts
  // with the text.
  EXPECT_EQ(output.rfind("installed 1\n", 0), 0u) << output;
  EXPECT_NE(output.find("version: 1\n"), std::string::npos) << output;
  EXPECT_NE(output.find("default: 1\n"), std::string::npos) << output;

  output = runQor("templates --check", &status);
  EXPECT_EQ(status, 0) << output;
  EXPECT_EQ(output.rfind("throttled, ", 0), 0u) << output;
  EXPECT_NE(output.find(" s left\n"), std::string::npos) << output;
}

// On a full disk, showing the package writes none of it, and a check ends
// with its cause while the version in use stays.
TEST(TemplatesCommandTest, OnAFullDiskAReadWritesNothingAndACheckFailsWithTheCause) {
  ServedHome served;
  ASSERT_TRUE(served.started()) << served.serve().text();
  SmallFileSystem disk("1m");
  if (!disk.mounted()) GTEST_SKIP() << "mounting a small tmpfs needs root";
  // From here to the end of the test the commands have their home on the small disk, where fill()
  // can take their space away.
  ScopedEnvironmentVariable home("APP_HOME", disk.path().c_str());
  const std::string root = disk.path() + "/Library/Application Support/Qor/web-templates";
  disk.fill();
  int status = -1;
  std::string output = runQor("templates", &status);
  EXPECT_EQ(status, 0) << output;
  EXPECT_NE(output.find("version: 0\nlast check: never\ndefault: (missing)\n"), std::string::npos) << output;
  EXPECT_FALSE(std::filesystem::exists(root)) << "a read sets nothing up";

  output = runQor("templates --check", &status);
  EXPECT_EQ(status, 1) << output;
  EXPECT_NE(output.find("qor templates: the templates could not be set up: the disk is full\n"), std::string::npos)
      << output;
  EXPECT_EQ(output.find("ZKFatal"), std::string::npos) << output;

  // Version 1 installed with room to spare, its check an hour old, then the disk fills again.
  for (const auto& entry : std::filesystem::directory_iterator(disk.path())) {
    // Regular files at the top level go; the iterator does not descend, and folders are left
    // alone.
    if (entry.is_regular_file()) std::filesystem::remove(entry.path());  // the filler
  }
  output = runQor("templates --check", &status);
  ASSERT_EQ(output.rfind("installed 1\n", 0), 0u) << output;
  Value metadata = zk_dictionaryWithPropertyListAtPath(root + "/metadata.plist");
  // The reference date is 2001-01-01 00:00:00 UTC, which the last output below shows. So old a
  // check is past the hourly throttle, and the next run really tries.
  metadata.dictionaryItems()["lastCheckTime"] = Value(Date::fromReferenceDate(0));
  ASSERT_TRUE(zk_writeToPropertyListAtPath(metadata, root + "/metadata.plist", true, 0, NSPropertyListBinaryFormat_v1_0));
  // Taken before the failing run, so that the comparison below shows that the file was neither
  // changed nor cut short.
  std::string recorded = readTextFile(root + "/metadata.plist");
  disk.fill();
  output = runQor("templates --check", &status);
  EXPECT_EQ(status, 1) << output;
  EXPECT_NE(output.find("qor templates: the check could not be recorded: the disk is full\n"), std::string::npos)
      << output;
  EXPECT_NE(output.find("version: 1\n"), std::string::npos) << output;
  EXPECT_NE(output.find("default: 1\n"), std::string::npos) << output;
  EXPECT_EQ(readTextFile(root + "/metadata.plist"), recorded);
  output = runQor("templates", &status);
  EXPECT_EQ(status, 0) << output;
  EXPECT_NE(output.find("version: 1\nlast check: 2001-01-01 00:00:00 UTC\n"), std::string::npos) << output;
}

// `--hold-templates-after` stalls template package downloads and says so.
TEST(TemplatesCommandTest, TheServerHoldsTemplateDownloadsWhenAsked) {
  // Port 0 lets the system pick a free port, which is then read from the server's output.
  ServeProcess serve({"--port", "0", "--hold-templates-after", "64"});
  std::string url = startedServerURL(serve);
  ASSERT_FALSE(url.empty()) << serve.text();
  EXPECT_NE(serve.readThrough("Holding template package downloads after 64 bytes"), "") << serve.text();
  httplib::Client client("127.0.0.1", portOf(url));
  size_t received = 0;
  // The client leaves once it has the bytes before the hold.
  auto result = client.Get("/cdn/web-templates/1.zip", [&](const char*, size_t length) {
    received += length;
    // Returning false ends the transfer. Should 40 bytes come first and then 24, the sum goes 40,
    // 64 and the client leaves; a server that sent past the hold could push it above 64.
    return received < 64;
  });
  EXPECT_EQ(received, 64u);
  EXPECT_NE(serve.readThrough("templates: GET /cdn/web-templates/1.zip -> 200, held after 64 bytes"), "")
      << serve.text();
}

}  // namespace
