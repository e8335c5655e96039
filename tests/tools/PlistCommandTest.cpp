/*
 * Checks `qor plist` on the sample's Info.plist: printing it, converting it to binary and back to
 * XML, and refusing bad input. One expected description serves both the direct print and the round
 * trip, so a value lost or retyped on the way shows as a difference.
 */
#include <gtest/gtest.h>

#include "tests/support/TempDir.h"

namespace {

// Numbers and dates stand without quotes while strings have them, so the text also tells the types
// apart: Pages is the number 42, CFBundleVersion the string \"1\".
const char* kSampleDescription =
    "{\"CFBundleIdentifier\":\"com.halvik.Qor.sample\",\"CFBundleVersion\":\"1\",\"Pages\":42,"
    "\"Published\":2016-03-01T08:00:00Z,\"Tags\":[\"fiction\",\"sample\"]}\n";

}  // namespace

TEST(PlistCommand, PrintsTheSampleAsOneValue) {
  std::string out;
  ASSERT_EQ(runCommand(qorExecutable() + " plist " + sourceDir() + "/resources/sample/Info.plist", &out), 0);
  EXPECT_EQ(out, kSampleDescription);
}

TEST(PlistCommand, ConvertsBetweenFormatsAsPlistutilReadsThem) {
  TempDir dir;
  std::string sample = sourceDir() + "/resources/sample/Info.plist";
  ASSERT_EQ(runCommand(qorExecutable() + " plist convert binary " + sample + " " + dir.file("bin.plist")), 0);
  EXPECT_TRUE(readTextFile(dir.file("bin.plist")).starts_with("bplist00"));
  std::string xml;
  // An outside reader has to accept the binary file too; otherwise a mistake shared by qor's own
  // writer and reader would pass unseen. This needs plistutil on the path.
  ASSERT_EQ(runCommand("plistutil -i " + dir.file("bin.plist"), &xml), 0);
  EXPECT_NE(xml.find("<integer>42</integer>"), std::string::npos) << xml;
  EXPECT_NE(xml.find("<date>2016-03-01T08:00:00Z</date>"), std::string::npos) << xml;

  // Starts from the binary file, not the sample, so the last description has been through both
  // writers.
  ASSERT_EQ(runCommand(qorExecutable() + " plist convert xml " + dir.file("bin.plist") + " " + dir.file("x.plist")), 0);
  EXPECT_TRUE(readTextFile(dir.file("x.plist")).starts_with("<?xml"));
  std::string out;
  ASSERT_EQ(runCommand(qorExecutable() + " plist " + dir.file("x.plist"), &out), 0);
  EXPECT_EQ(out, kSampleDescription);
}

TEST(PlistCommand, ReportsMisuseAndUnreadableFiles) {
  TempDir dir;
  writeTextFile(dir.file("junk"), "not a property list");
  // Well-formed but 30,000 arrays deep, far past the limit of 512: the reader has to stop with a
  // message and not exhaust its stack.
  std::string deep = "<?xml version=\"1.0\"?><plist version=\"1.0\">";
  for (int i = 0; i < 30000; ++i) deep += "<array>";
  for (int i = 0; i < 30000; ++i) deep += "</array>";
  writeTextFile(dir.file("deep.plist"), deep + "</plist>");
  // Status 2 is for a wrong command line, 1 for a file that cannot be read or converted.
  struct Case {
    std::string args;
    int status;
    const char* message;
  } cases[] = {
      {"", 2, "usage: qor plist"},
      {"convert json a b", 2, "usage: qor plist"},
      {dir.file("missing.plist"), 1, "No such file or directory"},
      {dir.file("junk"), 1, "isn\u2019t in the correct format"},
      {dir.file("deep.plist"), 1, "The property list nests deeper than 512 levels."},
      {"convert xml " + dir.file("junk") + " " + dir.file("out"), 1, "qor plist: "},
  };
  for (const Case& c : cases) {
    std::string out;
    EXPECT_EQ(runCommand(qorExecutable() + " plist " + c.args, &out, true), c.status) << c.args;
    EXPECT_NE(out.find(c.message), std::string::npos) << c.args << ": " << out;
  }
}
