/*
 * Checks the README's command table against the `qor` program in both directions. One parser takes
 * the rows from the README and another takes the subcommand names from the help text, and a shared
 * fixture reads the README before each test that needs it. The parameterised test runs the help of
 * each row's subcommand and looks for the row's options in its usage line, while a second test
 * compares the two sets of names. The last test feeds the parsers fixed text, so it needs neither
 * the README nor the program.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/TempDir.h"

namespace {

struct CommandRow {
  std::string name;      // the subcommand
  std::string synopsis;  // the first cell without its backquotes, "qor NAME ARGS"
};

// The rows of the README's "Commands" section whose first cell names a `qor`
// subcommand, in the order they stand.
std::vector<CommandRow> readmeCommandRows(const std::string& readme) {
  std::vector<CommandRow> rows;
  std::istringstream in(readme);
  bool inCommands = false;
  for (std::string line; std::getline(in, line);) {
    // A "### " heading does not match this prefix, so subsections stay inside the section; the
    // next "## " heading ends it.
    if (line.rfind("## ", 0) == 0) inCommands = line == "## Commands";
    if (!inCommands || line.rfind("| `qor ", 0) != 0) continue;
    // The search starts past the three characters "| `", so it finds the closing backquote: in "|
    // `qor serve` |" that is index 12, and the synopsis is the 9 characters from index 3.
    const size_t end = line.find('`', 3);
    if (end == std::string::npos) continue;
    CommandRow row;
    row.synopsis = line.substr(3, end - 3);
    std::istringstream words(row.synopsis);
    std::string qor;
    words >> qor >> row.name;
    rows.push_back(row);
  }
  return rows;
}

// The subcommands `qor --help` lists: each line of the list starts with two
// spaces and the name (a long synopsis puts its summary on a line of spaces).
std::set<std::string> helpCommands(const std::string& help) {
  std::set<std::string> names;
  std::istringstream in(help);
  bool inList = false;
  for (std::string line; std::getline(in, line);) {
    if (line == "Commands:") {
      inList = true;
      continue;
    }
    // A space in the third column marks a summary continued on its own line, not a name.
    if (!inList || line.size() < 3 || line.compare(0, 2, "  ") != 0 || line[2] == ' ') continue;
    // For "  atoms TEXT" the space is at 7, giving 5 characters. With no space after the name, the
    // huge count is cut by substr to the rest of the line.
    names.insert(line.substr(2, line.find(' ', 2) - 2));
  }
  return names;
}

// The options ("--name") a text mentions.
std::set<std::string> optionsIn(const std::string& text) {
  std::set<std::string> options;
  for (size_t at = text.find("--"); at != std::string::npos; at = text.find("--", at + 2)) {
    size_t end = at + 2;
    while (end < text.size() && (std::isalnum(static_cast<unsigned char>(text[end])) || text[end] == '-')) ++end;
    if (end > at + 2) options.insert(text.substr(at, end - at));
    // The loop adds 2 before searching again, so this resumes exactly at the option's end.
    at = end - 2;
  }
  return options;
}

class ReadmeCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    readme_ = readTextFile(sourceDir() + "/README.md");
    // A fatal failure here keeps the test body from running, so the tests can rely on having rows.
    ASSERT_FALSE(readme_.empty()) << "no README.md in " << sourceDir();
    rows_ = readmeCommandRows(readme_);
    ASSERT_FALSE(rows_.empty()) << "the README's Commands section has no table of `qor` subcommands";
  }

  std::string readme_;
  std::vector<CommandRow> rows_;
};

// A process a row adds up over the table: a sixth of the rows, in the order
// they stand, a test each.
constexpr size_t kRowSlices = 6;

class ReadmeCommandRows : public ReadmeCommands, public ::testing::WithParamInterface<size_t> {};

TEST_P(ReadmeCommandRows, EveryRowRunsWithHelpAndNamesOnlyOptionsTheCommandTakes) {
  // With fewer rows than slices, some slices would be empty and pass without checking anything.
  ASSERT_GE(rows_.size(), kRowSlices);
  // Each slice ends where the next begins, so no row is missed or run twice: 20 rows split at 0,
  // 3, 6, 10, 13, 16 and 20.
  const size_t first = GetParam() * rows_.size() / kRowSlices;
  const size_t end = (GetParam() + 1) * rows_.size() / kRowSlices;
  for (size_t i = first; i < end; ++i) {
    const CommandRow& row = rows_[i];
    int status = -1;
    const std::string output = runQor("'" + row.name + "' --help", &status);
    EXPECT_EQ(status, 0) << row.synopsis << "\n" << output;
    const std::string usage = "usage: qor " + row.name;
    ASSERT_EQ(output.rfind(usage, 0), 0u) << row.synopsis << "\n" << output;
    const std::string usageLine = output.substr(0, output.find('\n'));
    // Only one direction is checked: an option the usage line has but the README leaves out is not
    // reported.
    for (const std::string& option : optionsIn(row.synopsis))
      EXPECT_NE(usageLine.find(option), std::string::npos)
          << "the README gives `" << row.synopsis << "` an option its usage does not know: " << option << "\n"
          << usageLine;
  }
}

INSTANTIATE_TEST_SUITE_P(ReadmeCommands, ReadmeCommandRows, ::testing::Range(size_t{0}, kRowSlices),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                           return "sixth" + std::to_string(info.param + 1);
                         });

TEST_F(ReadmeCommands, EverySubcommandHasARowAndEveryRowASubcommand) {
  std::string help;
  ASSERT_EQ(runCommand(qorExecutable() + " --help", &help), 0);
  const std::set<std::string> known = helpCommands(help);
  // If the help list were not recognised, the loop over the known names would pass with nothing to
  // check.
  ASSERT_GT(known.size(), 10u) << help;
  std::map<std::string, int> rowsPerName;
  for (const CommandRow& row : rows_) ++rowsPerName[row.name];
  // Indexing adds a zero count for a name without a row. The loop below then meets that name too,
  // but it is known, so it fails only here.
  for (const std::string& name : known)
    EXPECT_GE(rowsPerName[name], 1) << "`qor " << name << "` has no row in the README's command table";
  for (const auto& [name, count] : rowsPerName)
    EXPECT_TRUE(known.count(name)) << "the README's command table names `qor " << name << "`, which qor does not know";
}

TEST(ReadmeCommandTable, RowsAreReadOnlyFromTheCommandsSection) {
  const std::string readme =
      "# x\n| `qor early` | before |\n## Commands\n\n| Command | What |\n|---|---|\n"
      "| `qor atoms [--align A] TEXT` | atoms |\n| `tap X Y` | a script line |\n"
      "| `qor serve` | the server |\n## Layout\n| `qor late` | after |\n";
  const std::vector<CommandRow> rows = readmeCommandRows(readme);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].name, "atoms");
  EXPECT_EQ(rows[0].synopsis, "qor atoms [--align A] TEXT");
  EXPECT_EQ(rows[1].name, "serve");
  EXPECT_EQ(optionsIn(rows[0].synopsis), (std::set<std::string>{"--align"}));
  EXPECT_EQ(helpCommands("usage: qor COMMAND\n\nCommands:\n  atoms TEXT   Print\n  a-long-one X Y\n"
                         "                     its summary\n"),
            (std::set<std::string>{"atoms", "a-long-one"}));
}

}  // namespace
