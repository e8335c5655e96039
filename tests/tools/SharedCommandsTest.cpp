/*
 * Runs `qor udid` and `qor digest` as processes of their own and checks their output and exit
 * status. The fixture supplies a scoped home, where identifiers must persist between runs, and a
 * directory for input files.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <regex>
#include <vector>

#include "tests/support/TempDir.h"

namespace {

class SharedCommandsTest : public ::testing::Test {
 protected:
  ScopedAppHome home;
  TempDir dir;
};

TEST_F(SharedCommandsTest, UdidIsStableAcrossProcesses) {
  int status = -1;
  std::string app = runQor("udid", &status);
  EXPECT_EQ(status, 0) << app;
  EXPECT_TRUE(std::regex_match(app, std::regex("[0-9a-f]{40}\n"))) << app;
  EXPECT_EQ(runQor("udid", &status), app);

  std::string shared = runQor("udid --shared", &status);
  EXPECT_EQ(status, 0) << shared;
  EXPECT_TRUE(std::regex_match(shared, std::regex("[0-9a-f]{40}\n"))) << shared;
  // The shared identifier is separate from the app's, and each must repeat in a later process.
  EXPECT_NE(shared, app);
  EXPECT_EQ(runQor("udid --shared", &status), shared);

  struct stat info {};
  ASSERT_EQ(::stat((home.path() + "/Library/Keychains/keystore.plist").c_str(), &info), 0);
  // The mask leaves the permission bits: 0600 lets only the owner read or write the key store.
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  runQor("udid extra", &status);
  EXPECT_NE(status, 0);
}

TEST_F(SharedCommandsTest, DigestOfAFileAndOfStandardInput) {
  // Written without a newline, since a fourth byte would change every digest below.
  writeTextFile(dir.file("abc"), "abc");
  int status = -1;
  EXPECT_EQ(runQor("digest md5 " + dir.file("abc"), &status), "900150983cd24fb0d6963f7d28e17f72\n");
  EXPECT_EQ(status, 0);
  EXPECT_EQ(runQor("digest sha1 < " + dir.file("abc"), &status), "a9993e364706816aba3e25717850c26c9cd0d89d\n");
  EXPECT_EQ(status, 0);
  // "-" names the standard input, as for other tools.
  EXPECT_EQ(runQor("digest sha1 - < " + dir.file("abc"), &status), "a9993e364706816aba3e25717850c26c9cd0d89d\n");
  EXPECT_EQ(status, 0);
  EXPECT_EQ(runQor("digest sha256 " + dir.file("abc"), &status),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad\n");

  // No operands, an unknown algorithm and a missing file must each fail.
  for (const std::string& bad : std::vector<std::string>{"digest", "digest crc32 " + dir.file("abc"), "digest md5 " + dir.file("missing")}) {
    runQor(bad, &status);
    EXPECT_NE(status, 0) << bad;
  }
}

}  // namespace
