/*
 * Runs the json, zip-list and unzip commands of the built executable as child processes and
 * compares their exit status, output and error text. The fixture gives each test its own temporary
 * directory, where the inputs are written or packed with the system's zip or python3, so both must
 * be installed. Across the tests, status 0 means success, 1 an input that could not be read or
 * extracted, and 2 a wrong argument count.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/TempDir.h"

namespace {

struct JsonZipCommands : ::testing::Test {
  ScopedAppHome home;
  TempDir dir;

  // Runs qor with the arguments; stdout in *out, stderr in *err.
  int qor(const std::string& arguments, std::string* out, std::string* err = nullptr) {
    // The shell empties this file at the start of each run, so *err holds the messages of that run
    // alone. Without err they stay in the file unread. The path goes into the command unquoted, so
    // it must hold no spaces.
    std::string errPath = dir.file("stderr.txt");
    int status = runCommand(qorExecutable() + " " + arguments + " 2>" + errPath, out);
    if (err) *err = readTextFile(errPath);
    return status;
  }
};

TEST_F(JsonZipCommands, JsonPrintsOneEventALine) {
  // The numbers step through the parser's types: 1 is an unsigned int, -2 needs a sign, 4294967296
  // is 2^32, one more than 32 unsigned bits hold, and 2.5 is a double. The empty object still
  // gives its start and end events.
  writeTextFile(dir.file("doc.json"), R"({"a":[1,-2,4294967296,2.5,"t\"x",true,false,null],"b":{}})");
  std::string out;
  ASSERT_EQ(qor("json " + dir.file("doc.json"), &out), 0);
  EXPECT_EQ(out,
            "start-dictionary\n"
            "key \"a\"\n"
            "start-array\n"
            "number unsigned-int 1\n"
            "number int -2\n"
            "number unsigned-long-long 4294967296\n"
            "number double 2.5\n"
            "string \"t\\\"x\"\n"
            "bool true\n"
            "bool false\n"
            "null\n"
            "end-array\n"
            "key \"b\"\n"
            "start-dictionary\n"
            "end-dictionary\n"
            "end-dictionary\n");
}

TEST_F(JsonZipCommands, JsonFailsWithTheParsersError) {
  writeTextFile(dir.file("bad.json"), "[1,]");
  writeTextFile(dir.file("empty.json"), "");
  struct Case {
    std::string file;
    std::string message;
  };
  // The trailing comma and the empty file fail in the parser, each with its own reason, while the
  // missing file fails on opening with the system's reason. All three exit with 1.
  const Case cases[] = {
      {dir.file("bad.json"), "qor json: Parsing error. (Invalid value.)\n"},
      {dir.file("empty.json"), "qor json: Parsing error. (The document is empty.)\n"},
      {dir.file("missing.json"), "qor json: cannot open " + dir.file("missing.json") + ": No such file or directory\n"},
  };
  for (const Case& c : cases) {
    std::string out, err;
    EXPECT_EQ(qor("json " + c.file, &out, &err), 1) << c.file;
    // The whole of stderr is compared, so an extra warning line would fail the test too.
    EXPECT_EQ(err, c.message);
  }
}

TEST_F(JsonZipCommands, JsonReadsAnEntryOfAnArchive) {
  writeTextFile(dir.file("content"), R"(["in the zip"])");
  // Zipping from inside the directory stores the entry under the bare name "content", which the
  // command is then asked for.
  ASSERT_EQ(runCommand("cd " + dir.path() + " && zip -q book.zip content"), 0);
  std::string out, err;
  ASSERT_EQ(qor("json " + dir.file("book.zip") + " content", &out), 0);
  EXPECT_EQ(out, "start-array\nstring \"in the zip\"\nend-array\n");
  EXPECT_EQ(qor("json " + dir.file("book.zip") + " other", &out, &err), 1);
  EXPECT_EQ(err, "qor json: no entry \"other\" in " + dir.file("book.zip") + "\n");
}

TEST_F(JsonZipCommands, ZipListShowsEachEntry) {
  writeTextFile(dir.file("a.txt"), "alpha\n");
  // Mode, time and compression are all fixed, so the listing does not depend on the umask or the
  // clock. Mode 640 on a file shows as 100640 and 755 on a directory as 040755; -0 stores the six
  // bytes of "alpha\n" as they are, so both sizes are 6. The even second survives zip's two-second
  // time stamps.
  ASSERT_EQ(runCommand("cd " + dir.path() +
                       " && chmod 640 a.txt && mkdir d && chmod 755 d"
                       " && touch -d '2020-02-03 04:05:06' a.txt d && zip -q -0 list.zip a.txt d"),
            0);
  std::string out;
  ASSERT_EQ(qor("zip-list " + dir.file("list.zip"), &out), 0);
  EXPECT_EQ(out,
            "100640 stored            6          6 2020-02-03 04:05:06 a.txt\n"
            "040755 stored            0          0 2020-02-03 04:05:06 d/\n");
}

TEST_F(JsonZipCommands, UnzipExtractsAndRefusesHostileArchives) {
  writeTextFile(dir.file("a.txt"), "alpha\n");
  ASSERT_EQ(runCommand("cd " + dir.path() + " && zip -q good.zip a.txt"), 0);
  std::string out, err;
  ASSERT_EQ(qor("unzip " + dir.file("good.zip") + " " + dir.file("out"), &out), 0);
  EXPECT_EQ(readTextFile(dir.file("out/a.txt")), "alpha\n");

  // Python's zipfile keeps the "../" in the name as given. Extracted into out2 without a check,
  // the entry would land at escaped.txt beside out2, which is the path tested below.
  ASSERT_EQ(runCommand("/usr/bin/python3 -c \"import zipfile; zipfile.ZipFile('" + dir.file("evil.zip") +
                       "', 'w').writestr('../escaped.txt', 'x')\""),
            0);
  EXPECT_EQ(qor("unzip " + dir.file("evil.zip") + " " + dir.file("out2"), &out, &err), 1);
  EXPECT_NE(err.find("Refusing zip entry \"../escaped.txt\""), std::string::npos) << err;
  EXPECT_NE(err.find("qor unzip: could not extract"), std::string::npos) << err;
  EXPECT_FALSE(std::filesystem::exists(dir.file("escaped.txt")));

  // This file has no zip structure at all, so the command must fail on opening it, before any
  // entry is looked at.
  writeTextFile(dir.file("not.zip"), "not a zip");
  EXPECT_EQ(qor("unzip " + dir.file("not.zip") + " " + dir.file("out3"), &out, &err), 1);
  EXPECT_NE(err.find("qor unzip: cannot open the archive " + dir.file("not.zip")), std::string::npos);
}

TEST_F(JsonZipCommands, UnzipExtractsAnArchiveOfPythonsZipfile) {
  // writestr with a plain name stores permissions without a file type.
  ASSERT_EQ(runCommand("/usr/bin/python3 -c \"import zipfile\n"
                       "with zipfile.ZipFile('" + dir.file("py.zip") + "', 'w', zipfile.ZIP_DEFLATED) as z:\n"
                       "    z.writestr('content', '[1]')\n"
                       "    z.writestr('image/1', b'png')\""),
            0);
  std::string out, err;
  ASSERT_EQ(qor("unzip " + dir.file("py.zip") + " " + dir.file("out"), &out, &err), 0) << err;
  EXPECT_EQ(readTextFile(dir.file("out/content")), "[1]");
  // The archive has no entry for the directory image, so unzip has to create it for the file
  // inside.
  EXPECT_EQ(readTextFile(dir.file("out/image/1")), "png");
}

TEST_F(JsonZipCommands, WrongArgumentCountsAreMisuses) {
  std::string out, err;
  EXPECT_EQ(qor("json", &out, &err), 2);
  // The json command's whole message is pinned, usage line included; for the two commands below
  // only the status is.
  EXPECT_EQ(err, "qor json: missing FILE\nusage: qor json FILE | ARCHIVE ENTRY\n");
  EXPECT_EQ(qor("zip-list", &out), 2);
  EXPECT_EQ(qor("unzip only-one", &out), 2);
}

}  // namespace
