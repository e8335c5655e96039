// Commands that write pictures and files, run where the write cannot happen:
// into a folder that cannot be made, onto an empty name, onto a full device and
// onto a full disk. Each exits 1 with "cannot write PATH: CAUSE" (2 for the
// empty name, a misuse), claims nothing and leaves no file. Beside them: the
// output the command prints, lost on a full device, is a failure too.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/ParamName.h"
#include "tests/support/SmallFileSystem.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;

namespace {

// A full device of the test's own (the kernel's /dev/full, made anew), so that a
// writer that renamed a file over it would spoil no other program's.
class FullDevice {
 public:
  FullDevice() : path_(dir_.file("full")) {
    made_ = ::mknod(path_.c_str(), S_IFCHR | 0666, ::makedev(1, 7)) == 0;
  }
  bool made() const { return made_; }
  const std::string& path() const { return path_; }
  bool stillADevice() const {
    struct stat info {};
    return ::lstat(path_.c_str(), &info) == 0 && S_ISCHR(info.st_mode);
  }

 private:
  TempDir dir_;
  std::string path_;
  bool made_ = false;
};

// What every row reads: made once for the suite.
struct Fixtures {
  TempDir dir;
  std::string file;  // a plain file, under which no folder can be made
  Fixtures() : file(dir.file("plain-file")) {
    writeTextFile(file, "not a folder\n");
    writeTextFile(dir.file("text.txt"), "One paragraph to set.\nAnd a second one.\n");
    writeTextFile(dir.file("in.plist"), "<plist version=\"1.0\"><dict><key>a</key><integer>1</integer></dict></plist>\n");
    writeTextFile(dir.file("entity.json"), R"({"paragraphs": [{"classes": "p", "runs": [{"text": "hello world"}]}]})");
    std::string out;
    EXPECT_EQ(runCommand(qorExecutable() + " fill-test '" + dir.file("in.png") + "'", &out), 0) << out;
    EXPECT_EQ(runCommand(qorExecutable() + " entity build '" + dir.file("entity.json") + "' '" + dir.file("entity") + "'",
                         &out),
              0)
        << out;
    EXPECT_EQ(runCommand("/usr/bin/python3 -c \"import zipfile\n"
                         "with zipfile.ZipFile('" + dir.file("chapter.zip") + "', 'w', zipfile.ZIP_DEFLATED) as z:\n"
                         "    z.writestr('content', '[{\\\"type\\\": \\\"paragraph\\\", \\\"id\\\": 1, "
                         "\\\"data\\\": {\\\"text\\\": [{\\\"content\\\": \\\"One\\\"}]}}]')\""),
              0);
  }
};

enum class Fault { folderCannotBeMade, emptyName, fullDevice, fullDisk };

struct Row {
  // After "qor ": {in} is the fixtures' folder, {src} the source tree, {out}
  // the path written (a file, or a folder for the commands that fill one).
  const char* command;
  bool folder;
};

const Row kRows[] = {
    {"lines hello {out}", false},
    {"formula x^2 {out}", false},
    {"fill-test {out}", false},
    {"kit-shadow {out}", false},
    {"png-scale --width 10 {in}/in.png {out}", false},
    {"plist convert binary {in}/in.plist {out}", false},
    {"ui-render layers {out}", false},
    {"kit-demo {out}", true},
    {"typeset {in}/text.txt {out}", true},
    {"layout {in}/entity {src}/resources/sample/sheet.json {out}", true},
    {"entity build {in}/entity.json {out}", true},
    {"chapter build {in}/chapter.zip {out}", true},
    {"render {src}/resources/sample/book {out}", true},
    {"unzip {in}/chapter.zip {out}", true},
};

struct Case {
  Row row;
  Fault fault;
};

std::vector<Case> cases() {
  std::vector<Case> all;
  for (const Row& row : kRows)
    for (Fault fault : {Fault::folderCannotBeMade, Fault::emptyName, Fault::fullDevice, Fault::fullDisk})
      if (fault != Fault::fullDevice || !row.folder) all.push_back({row, fault});
  return all;
}

std::string caseName(const ::testing::TestParamInfo<Case>& info) {
  static const char* const kFaults[] = {"into a folder that cannot be made", "onto an empty name",
                                        "onto a full device", "onto a full disk"};
  const std::string command = info.param.row.command;
  return testNameOf(command.substr(0, command.find(" {")) + " " + kFaults[int(info.param.fault)]);
}

std::string replacedAll(std::string text, const std::string& name, const std::string& value) {
  for (size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + value.size()))
    text.replace(at, name.size(), value);
  return text;
}

// Every regular file below a folder.
std::vector<std::string> filesBelow(const std::string& folder) {
  std::vector<std::string> found;
  std::error_code error;
  for (auto it = fs::recursive_directory_iterator(folder, error); !error && it != fs::recursive_directory_iterator();
       it.increment(error))
    if (it->is_regular_file() && it->path().filename() != "filler") found.push_back(it->path().string());
  return found;
}

class UnwrittenOutputCommandsTest : public ::testing::TestWithParam<Case> {
 protected:
  static void SetUpTestSuite() { fixtures = new Fixtures; }
  static void TearDownTestSuite() {
    delete fixtures;
    fixtures = nullptr;
  }
  static Fixtures* fixtures;
};

Fixtures* UnwrittenOutputCommandsTest::fixtures = nullptr;

TEST_P(UnwrittenOutputCommandsTest, FailsWithTheCauseAndClaimsNothing) {
  const Case& c = GetParam();
  TempDir home, logs;
  FullDevice device;
  SmallFileSystem disk("1m");
  const std::string leaf = c.row.folder ? "out" : "out.png";
  std::string out;
  switch (c.fault) {
    case Fault::folderCannotBeMade:
      out = fixtures->file + "/below/" + leaf;
      break;
    case Fault::emptyName:
      break;
    case Fault::fullDevice:
      if (!device.made()) GTEST_SKIP() << "making a device needs root";
      out = device.path();
      break;
    case Fault::fullDisk:
      if (!disk.mounted()) GTEST_SKIP() << "mounting a small tmpfs needs root";
      disk.fill();
      out = disk.path() + "/" + leaf;
      break;
  }
  const std::string arguments = replacedAll(
      replacedAll(replacedAll(c.row.command, "{in}", fixtures->dir.path()), "{src}", sourceDir()), "{out}",
      "'" + out + "'");
  const std::string name = std::string(c.row.command).substr(0, std::string(c.row.command).find(' '));
  std::string printed;
  const int status = runCommand("APP_HOME='" + home.path() + "' VELTRIX_RESOURCE_PATH='" + sourceDir() +
                                    "/resources/veltrix' " + qorExecutable() + " " + arguments + " 2>'" +
                                    logs.file("stderr") + "'",
                                &printed);
  const std::string said = readTextFile(logs.file("stderr"));
  SCOPED_TRACE(arguments + "\nstdout:\n" + printed + "stderr:\n" + said);
  EXPECT_EQ(printed.find("wrote "), std::string::npos);
  if (c.fault == Fault::emptyName) {
    EXPECT_EQ(status, 2);
    EXPECT_NE(said.find("qor " + name + ": an empty path names no file to write\n"), std::string::npos);
    return;
  }
  EXPECT_EQ(status, 1);
  // The path named is the one given, or a file or folder below it.
  const std::string sentence = "qor " + name + ": cannot write " + out;
  const size_t at = said.find(sentence);
  ASSERT_NE(at, std::string::npos);
  const std::string cause = said.substr(said.find(": ", at + sentence.size()) + 2);
  switch (c.fault) {
    case Fault::folderCannotBeMade:
      EXPECT_EQ(cause.substr(0, cause.find('\n')), "Not a directory");
      break;
    case Fault::fullDevice:
      EXPECT_EQ(cause.substr(0, cause.find('\n')), "the disk is full");
      EXPECT_TRUE(device.stillADevice());
      break;
    case Fault::fullDisk:
      EXPECT_EQ(cause.substr(0, cause.find('\n')), "the disk is full");
      for (const std::string& left : filesBelow(disk.path()))
        EXPECT_NE(left.substr(left.size() - 4), ".png") << left;
      break;
    case Fault::emptyName:
      break;
  }
}

INSTANTIATE_TEST_SUITE_P(EveryWriter, UnwrittenOutputCommandsTest, ::testing::ValuesIn(cases()), caseName);

// A command that fills a folder with pages first takes away the pages of its
// own names an earlier run left there, which would pass for this run's; what
// else the folder holds stays.
TEST(PagesOfAnEarlierRunTest, AreRemovedAndNothingElse) {
  struct Row {
    const char* command;  // {in} the fixtures, {src} the source tree, {out} the folder
    const char* stale;    // a page of its names that this run does not draw
  } const rows[] = {
      {"typeset {src}/README.md {out}", "page-9999.png"},
      {"layout {in}/entity {src}/resources/sample/sheet.json {out}", "p999.png"},
      {"kit-demo {out}", "p999.png"},
      {"render {src}/resources/sample/book {out}", "c99-p999.png"},
  };
  Fixtures fixtures;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.command);
    TempDir home, out;
    writeTextFile(out.file(row.stale), "an earlier run's page");
    writeTextFile(out.file("notes.png"), "not a page");
    const std::string arguments = replacedAll(
        replacedAll(replacedAll(row.command, "{in}", fixtures.dir.path()), "{src}", sourceDir()), "{out}", out.path());
    std::string printed;
    ASSERT_EQ(runCommand("APP_HOME='" + home.path() + "' VELTRIX_RESOURCE_PATH='" + sourceDir() +
                             "/resources/veltrix' " + qorExecutable() + " " + arguments + " 2>&1",
                         &printed),
              0)
        << printed;
    EXPECT_FALSE(fs::exists(out.file(row.stale)));
    EXPECT_EQ(readTextFile(out.file("notes.png")), "not a page");
  }
}

// What a command prints must reach its standard output: on a full device it
// fails as the GNU tools do, for a command and for the list of them alike.
TEST(StandardOutputTest, OutputLostOnAFullDeviceFailsTheCommand) {
  FullDevice device;
  if (!device.made()) GTEST_SKIP() << "making a device needs root";
  TempDir logs;
  for (const char* arguments : {"version", "--help", "hyphenate typesetting", "version --help"}) {
    SCOPED_TRACE(arguments);
    const int status = runCommand(qorExecutable() + " " + arguments + " >'" + device.path() + "' 2>'" +
                                  logs.file("stderr") + "'");
    EXPECT_EQ(status, 1);
    EXPECT_EQ(readTextFile(logs.file("stderr")), "qor: write error: No space left on device\n");
    std::string out;
    EXPECT_EQ(runCommand(qorExecutable() + " " + arguments, &out), 0);
    EXPECT_FALSE(out.empty());
  }
}

}  // namespace
