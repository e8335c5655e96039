#include <gtest/gtest.h>

#include <sys/utsname.h>

#include "tests/support/TempDir.h"

TEST(ChapterCommandTest, DumpPrintsThePrettyPrintersText) {
  ScopedAppHome home;
  TempDir dir;
  ASSERT_EQ(runCommand("/usr/bin/python3 -c \"import zipfile\n"
                       "with zipfile.ZipFile('" + dir.file("c.zip") + "', 'w', zipfile.ZIP_DEFLATED) as z:\n"
                       "    z.writestr('content', '[{\\\"type\\\": \\\"headline\\\", \\\"id\\\": 1, "
                       "\\\"data\\\": {\\\"text\\\": \\\"One\\\"}}]')\""),
            0);
  int status = 0;
  std::string out = runQor("chapter dump " + dir.file("c.zip"), &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(out,
            "Headline Block {\n"
            "   .id: 1\n"
            "   Text {\n"
            "       .text: \"One\"\n"
            "   } /* End of Text */\n"
            "} /* End of Block */\n");

  writeTextFile(dir.file("bad.zip"), "no zip");
  runQor("chapter dump " + dir.file("bad.zip"), &status);
  EXPECT_EQ(status, 1);
  runQor("chapter", &status);
  EXPECT_EQ(status, 2);
}

namespace {

// The stamp of this machine's processor, by the cache's fixed table.
std::string hostStamp() {
  struct utsname name {};
  ::uname(&name);
  std::string machine = name.machine;
  return machine == "x86_64" ? "16777223-3-1" : machine == "aarch64" ? "16777228-0-1" : "0-0-1";
}

}  // namespace

TEST(ChapterCommandTest, BuildListsTheCacheFilesAndStamps) {
  ScopedAppHome home;
  TempDir dir;
  ASSERT_EQ(runCommand("/usr/bin/python3 -c \"import zipfile\n"
                       "with zipfile.ZipFile('" + dir.file("c.zip") + "', 'w', zipfile.ZIP_DEFLATED) as z:\n"
                       "    z.writestr('content', '[{\\\"type\\\": \\\"paragraph\\\", \\\"id\\\": 1, "
                       "\\\"data\\\": {\\\"text\\\": [{\\\"content\\\": \\\"One\\\"}, "
                       "{\\\"kind\\\": \\\"footnote\\\", \\\"content\\\": \\\"n\\\"}]}}]')\""),
            0);
  int status = 0;
  std::string cache = dir.file("cache");
  std::string command = qorExecutable() + " chapter build " + dir.file("c.zip") + " " + cache;
  std::string out;
  EXPECT_EQ(runCommand(command, &out), 0);
  std::string version = readTextFile(sourceDir() + "/resources/app.bundle/LXReaderStylePresets.bundle/.version");
  EXPECT_EQ(out,
            "ExtraLarge-327x587-2x.veltrix-layout\n"
            "Large-331x589-2x.veltrix-layout\n"
            "Medium-335x589-2x.veltrix-layout\n"
            "Small-339x591-2x.veltrix-layout\n"
            "block-infos.plist\n"
            "footnote-18446744073709551614/\n"
            "footnote-18446744073709551614/paragraph.veltrix-entity\n"
            "footnote-18446744073709551614/string.veltrix-entity\n"
            "paragraph.veltrix-entity\n"
            "string.veltrix-entity\n"
            "com.halvik.LXReaderCore.HostArchInfo = " + hostStamp() + "\n"
            "com.halvik.LXReaderCore.StyleVersion = " + version + "\n"
            "com.halvik.VeltrixKit.EntityVersion = " + out.substr(out.rfind(" = ") + 3));
  EXPECT_EQ(out.size() - out.rfind(" = "), 3 + 40 + 1) << "the entity version is a 40-character stamp";
  // A second build starts from an empty directory.
  std::string again;
  EXPECT_EQ(runCommand(command, &again), 0);
  EXPECT_EQ(again, out);

  writeTextFile(dir.file("bad.zip"), "no zip");
  runQor("chapter build " + dir.file("bad.zip") + " " + cache, &status);
  EXPECT_EQ(status, 1);
  runQor("chapter build " + dir.file("c.zip"), &status);
  EXPECT_EQ(status, 2);
}
