/*
 * Checks `qor chapter dump` and `qor chapter build` on small packages made with Python's zipfile,
 * on a file that is no zip, and on a paragraph far over the size bound. Each package holds one
 * entry, `content`, with a JSON list of blocks. Dump is compared with the exact text printed,
 * build with its list of cache files and the stamps after it. Status 1 stands for a package that
 * is refused and 2 for missing operands.
 */
#include <gtest/gtest.h>

#include <sys/utsname.h>

#include "tests/support/StreamedZip.h"
#include "tests/support/TempDir.h"

TEST(ChapterCommandTest, DumpPrintsThePrettyPrintersText) {
  ScopedAppHome home;
  TempDir dir;
  // The script passes through three layers of quoting: C++, the shell's double quotes and Python's
  // single quotes. `\\\"` here becomes `\"` for the shell and a plain quote in the JSON. The line
  // breaks are real ones, since `with` cannot follow `import` on the same line.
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
  // Zeroed first, so if uname fails the machine name is empty and the last stamp, 0-0-1, is
  // chosen.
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
  // The files come in byte order, capitals before small letters, with a directory ahead of its
  // contents. The footnote's number is 2^64 - 2. The entity version is copied from the output
  // itself, so this comparison says nothing about its value; only its length is checked, below.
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
  // From the last " = " to the end there are 44 characters: 3 for the separator, 40 for the stamp
  // and 1 for the newline.
  EXPECT_EQ(out.size() - out.rfind(" = "), 3 + 40 + 1) << "the entity version is a 40-character stamp";
  // A second build starts from an empty directory.
  std::string again;
  EXPECT_EQ(runCommand(command, &again), 0);
  EXPECT_EQ(again, out);

  writeTextFile(dir.file("bad.zip"), "no zip");
  runQor("chapter build " + dir.file("bad.zip") + " " + cache, &status);
  EXPECT_EQ(status, 1);
  // The cache directory is left out here, which is a misuse rather than a failed build.
  runQor("chapter build " + dir.file("c.zip"), &status);
  EXPECT_EQ(status, 2);
}

// A package of a few megabytes whose one paragraph is a gigabyte: dumping or
// building it fails at once, naming the bound, in the memory of any chapter.
TEST(ChapterCommandTest, AGigabyteParagraphIsRefusedByDumpAndBuild) {
  ScopedAppHome home;
  TempDir dir;
  // The text is 2^30 letters between the two JSON pieces, 64 times the bound of 2^24 bytes that
  // the message names.
  writeStreamedZip(dir.file("huge.zip"),
                   {{"content", repeatedContent(R"([{"type": "paragraph", "data": {"text": ")", 'a', uint64_t{1} << 30,
                                                R"("}}])")}});
  for (const std::string& command : {"chapter dump " + dir.file("huge.zip"),
                                     "chapter build " + dir.file("huge.zip") + " " + dir.file("cache")}) {
    SCOPED_TRACE(command);
    // A fresh Python waits for qor alone, so its children's peak is qor's (in KiB).
    std::string out;
    const std::string measured =
        "/usr/bin/python3 -c 'import resource, subprocess, sys; code = subprocess.run(sys.argv[1:]).returncode; "
        "print(resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss); sys.exit(code)' " +
        qorExecutable() + " " + command;
    // The script exits with qor's own code, so this 1 is qor's status and not Python's.
    EXPECT_EQ(runCommand(measured, &out, true), 1);
    EXPECT_NE(out.find("more than the bound of 16777216 bytes."), std::string::npos) << out;
    // The peak is the last line printed. The search starts at size - 2 to pass over the final
    // newline; if no earlier newline exists, npos + 1 wraps to 0 and the number is read from the
    // start.
    const uint64_t peakKiB = std::stoull(out.substr(out.find_last_of('\n', out.size() - 2) + 1));
    // 2^20 KiB is one gigabyte, the size of the paragraph, so a command that held the whole text
    // would go over it.
    EXPECT_LT(peakKiB, uint64_t{1} << 20) << "qor held less than a gigabyte";
  }
}
