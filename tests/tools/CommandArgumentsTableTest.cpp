// Every command against the arguments a developer meeting `qor` fresh tries:
// none, one too many, and a word, a huge, a negative and an empty value where
// a number goes. A misuse exits 2 naming the word refused; a failure exits 1
// with one sentence and no dump on standard error.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/TempDir.h"
#include "tests/tools/ServeProcess.h"

namespace command_arguments_table {
namespace {

// What a column does to a command's line, and what it must answer. A column
// may need no number (`needsNumber` false) or give the line as it stands.
struct Column {
  const char* name;
  bool needsNumber;
  const char* value;  // put where the number goes; nullptr for the columns that take none
};

// Further columns (a path that cannot be written, a full device) go here.
const Column kColumns[] = {
    {"word", true, "x"},
    {"huge", true, "99999999999999999999"},
    {"negative", true, "-1"},
    {"empty", true, ""},
};

constexpr int kSkip = -1;

// A command's line that fits its usage, with "#" where a number goes ("" when
// none does), its status run bare, and what an extra word is told ("" for the
// usual extra operand, nullptr where the last operand takes more words).
struct Row {
  const char* command;
  const char* line;
  int bare;
  const char* extra = "";
};

const Row kRows[] = {
    {"api", "GET people {}", 2},
    {"app", "--shots /nonexistent/shots --seed #", 2},
    {"atoms", "text", 2},
    {"breaks", "text", 2},
    {"buy", "#", 2},
    {"chapter", "dump /nonexistent/package", 2},
    {"credits", "--pay product --outcome failed --code #", 0},
    {"db", "/nonexistent/db.sqlite", 2},
    {"detect", "text", 2},
    {"device-info", "", 0},
    {"device-value", "iphone-4.7 key", 2, nullptr},
    {"digest", "md5 /nonexistent/file", 2},
    {"download", "# --cancel-after #", 2},
    {"entity", "dump /nonexistent/entity", 2},
    {"fetch", "http://127.0.0.1:9/", 2},
    {"fill-test", "/nonexistent/out.png", 2},
    {"font", "DejaVuSans #", 2, "'extra-word' is not a code point"},
    {"formula", "--dpi # x /nonexistent/out.png", 2},
    {"gift", "# --quantity #", 2},
    {"hyphenate", "word", 2, nullptr},
    {"json", "/nonexistent/archive entry", 2},
    {"kit-demo", "/nonexistent/pages", 2},
    {"kit-shadow", "/nonexistent/out.png", 2},
    {"layout", "/nonexistent/entity /nonexistent/sheet.json /nonexistent/out", 2},
    {"library", "", 1},
    {"lines", "text /nonexistent/out.png", 2},
    {"login", "--anonymous", 2},
    {"logout", "", 1},
    {"nat64", "192.0.2.1", 2},
    {"network", "", 0},
    {"notes", "# bookmark # # #", 2},
    {"plist", "convert xml /nonexistent/in /nonexistent/out", 2},
    {"png-info", "/nonexistent/in.png", 2},
    {"png-scale", "--width 10 /nonexistent/in.png /nonexistent/out.png", 2},
    {"profile", "#", 2},
    {"progress", "# # # #", 2},
    {"purge", "", 1},
    {"read", "--works # --chapter-id # --shots /nonexistent/shots", 2},
    {"render", "/nonexistent/book /nonexistent/out", 2},
    {"resolve", "--http-dns 127.0.0.1 --account # host", 2},
    {"review", "# --rating # text", 2},
    {"route", "qor://works/1", 2},
    {"search", "word", 2},
    {"select", "/nonexistent/entity /nonexistent/sheet.json /nonexistent/layout 1 0 0", 2},
    {"serve", "--library-size #", kSkip},  // serves until stopped
    {"session", "", 0},
    {"shelf", "add #", 1, "'extra-word' is not a works id"},
    {"stats", "events", 2},
    {"style", "/nonexistent/sheet.json classes", 2},
    {"sync", "", 1},
    {"templates", "", 0},
    {"typeset", "/nonexistent/text /nonexistent/out", 2},
    {"udid", "", 0},
    {"ui-render", "feedback-thread /nonexistent/out.png --id #", 2},
    {"unzip", "/nonexistent/archive /nonexistent/out", 2},
    {"version", "", 0},
    {"whoami", "", 1},
    {"works", "#", 2},
    {"zip-list", "/nonexistent/archive", 2},
};

std::string quoted(const std::string& word) { return "'" + word + "'"; }

std::string withValue(std::string line, const std::string& value) {
  for (size_t at; (at = line.find('#')) != std::string::npos;) line.replace(at, 1, quoted(value));
  return line;
}

struct Outcome {
  int status = -1;
  std::string err;
};

// Standard output goes nowhere: only the status and standard error are judged.
Outcome qor(const TempDir& dir, const std::string& command, const std::string& arguments) {
  Outcome run;
  // An input the arguments redirect comes later and wins.
  run.status = runCommand(qorExecutable() + " " + command + " < /dev/null " + arguments + " > /dev/null 2> " +
                              dir.file("stderr"),
                          nullptr);
  run.err = readTextFile(dir.file("stderr"));
  return run;
}

std::string firstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

// A misuse: exit 2, the first line of standard error saying it in the
// command's name with the word named.
void expectMisuse(const Outcome& run, const std::string& command, const std::string& named, const std::string& what) {
  EXPECT_EQ(run.status, 2) << what << "\n" << run.err;
  const std::string line = firstLine(run.err);
  EXPECT_EQ(line.rfind("qor " + command + ": ", 0), 0u) << what << "\n" << run.err;
  EXPECT_NE(line.find(named), std::string::npos) << what << ": " << named << "\n" << run.err;
}

// A failure: exit 1 and one sentence in the command's name, no report dumped.
void expectFailure(const Outcome& run, const std::string& command, const std::string& what) {
  EXPECT_EQ(run.status, 1) << what << "\n" << run.err;
  EXPECT_EQ(run.err.find("ZKNonFatal"), std::string::npos) << what << "\n" << run.err;
  EXPECT_EQ(run.err.find('{'), std::string::npos) << what << "\n" << run.err;
  std::istringstream lines(run.err);
  int sentences = 0;
  for (std::string line; std::getline(lines, line);) sentences += line.rfind("qor " + command + ": ", 0) == 0;
  EXPECT_EQ(sentences, 1) << what << "\n" << run.err;
}

class CommandArgumentsTable : public ::testing::Test {
 protected:
  ScopedAppHome home;
  TempDir dir;
  // Nobody listens there: a command that reaches for the server learns so at once.
  ScopedEnvironmentVariable server{"QOR_SERVER", "http://127.0.0.1:9"};
};

TEST_F(CommandArgumentsTable, EveryCommandHasARow) {
  std::string table;
  ASSERT_EQ(runCommand(qorExecutable() + "-app --command-table", &table), 0);
  std::istringstream lines(table);
  for (std::string line; std::getline(lines, line);) {
    const std::string name = line.substr(2, line.find('"', 2) - 2);
    bool found = false;
    for (const Row& row : kRows) found = found || name == row.command;
    EXPECT_TRUE(found) << name << " has no row";
  }
}

TEST_F(CommandArgumentsTable, NoOperandsIsAMisuseOrRunsAsTheUsageSays) {
  for (const Row& row : kRows) {
    if (row.bare == kSkip) continue;
    const Outcome run = qor(dir, row.command, "");
    if (row.bare == 2)
      expectMisuse(run, row.command, "missing ", row.command);
    else if (row.bare == 1)
      expectFailure(run, row.command, row.command);
    else
      EXPECT_EQ(run.status, 0) << row.command << "\n" << run.err;
  }
}

TEST_F(CommandArgumentsTable, AnExtraOperandIsAMisuseNamingIt) {
  for (const Row& row : kRows) {
    if (!row.extra) continue;
    const std::string line = withValue(row.line, "1") + " extra-word";
    expectMisuse(qor(dir, row.command, line), row.command, *row.extra ? row.extra : "extra operand 'extra-word'",
                 std::string(row.command) + " " + line);
  }
}

TEST_F(CommandArgumentsTable, AValueThatIsNoNumberIsAMisuseNamingIt) {
  for (const Column& column : kColumns) {
    if (!column.needsNumber) continue;
    for (const Row& row : kRows) {
      if (std::string(row.line).find('#') == std::string::npos) continue;
      // One value refused at a time, the others fine.
      std::string line = row.line;
      line.replace(line.find('#'), 1, quoted(column.value));
      line = withValue(line, "1");
      expectMisuse(qor(dir, row.command, line), row.command, quoted(column.value) + " is not",
                   std::string(column.name) + ": " + row.command + " " + line);
    }
  }
}

// `--help` anywhere among the options, and `qor --version`.
TEST_F(CommandArgumentsTable, HelpAnywhereAndTheVersionOption) {
  for (const char* line : {"works --help", "works 1 --help", "download 1 --cellular -h", "notes 1 --help list"}) {
    std::string out;
    EXPECT_EQ(runCommand(qorExecutable() + " " + line, &out), 0) << line;
    EXPECT_EQ(out.rfind("usage: qor ", 0), 0u) << line << "\n" << out;
  }
  // After "--" it is an operand like any other.
  EXPECT_EQ(qor(dir, "breaks", "-- --help").status, 0);
  std::string version;
  EXPECT_EQ(runCommand(qorExecutable() + " --version", &version), 0);
  EXPECT_EQ(version, "qor 0.1\n");
}

// Failures the server causes: one sentence with the server's own reason.
TEST(CommandFailureSentence, NamesTheServersReasonWithoutADump) {
  ScopedAppHome home;
  TempDir dir;
  ServeProcess serve({"--port", "0"});
  const std::string url = startedServerURL(serve);
  ASSERT_FALSE(url.empty()) << serve.text();
  ScopedEnvironmentVariable target("QOR_SERVER", url.c_str());
  writeTextFile(dir.file("wrong"), "not-the-password\n");
  writeTextFile(dir.file("right"), "fixture-pass-1\n");

  Outcome run = qor(dir, "login", "--user reader --password-stdin < " + dir.file("wrong"));
  expectFailure(run, "login", "a wrong password");
  EXPECT_NE(run.err.find("qor login: the sign-in was refused: wrong user name or password\n"), std::string::npos)
      << run.err;

  ASSERT_EQ(runCommand(qorExecutable() + " login --user reader --password-stdin < " + dir.file("right"), nullptr), 0);
  run = qor(dir, "buy", "1");
  expectFailure(run, "buy", "a works owned already");
  EXPECT_EQ(run.err, "qor buy: the server refused it (HTTP 400): already owned\n");
  run = qor(dir, "profile", "999999");
  expectFailure(run, "profile", "a works the server lacks");
  EXPECT_NE(run.err.find("(HTTP 404)"), std::string::npos) << run.err;
  EXPECT_EQ(serve.stop(), 0);
}

// Without the app bundle the reader cannot lay a page out: the commands that
// read say which bundle is missing and exit 1, rather than abort.
TEST(MissingAppBundle, RenderAndReadNameTheBundle) {
  ScopedAppHome home;
  TempDir dir;
  const std::string book = sourceDir() + "/resources/sample/book";
  for (const std::string& line : {"render " + book + " " + dir.file("pages"), "read " + book + " --shots " + dir.file("shots")}) {
    const int status = runCommand("QOR_MAIN_BUNDLE=" + dir.file("no.bundle") + " " + qorExecutable() + " " + line +
                                      " > /dev/null 2> " + dir.file("stderr"),
                                  nullptr);
    const std::string err = readTextFile(dir.file("stderr"));
    EXPECT_EQ(status, 1) << line << "\n" << err;
    EXPECT_NE(err.find("the app bundle " + dir.file("no.bundle") + " is missing"), std::string::npos) << err;
    EXPECT_EQ(err.find("ZKFatal"), std::string::npos) << err;
  }
}

}  // namespace
}  // namespace command_arguments_table
