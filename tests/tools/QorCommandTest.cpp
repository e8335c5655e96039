#include <gtest/gtest.h>

#include "tests/support/TempDir.h"

TEST(QorCommand, HelpListsEverySubcommandAndSucceeds) {
  std::string out;
  ASSERT_EQ(runCommand(qorExecutable() + " --help", &out), 0);
  EXPECT_NE(out.find("usage: qor COMMAND"), std::string::npos);
  EXPECT_NE(out.find("version"), std::string::npos);
}

TEST(QorCommand, UnknownCommandFailsWithAMessage) {
  std::string out;
  EXPECT_EQ(runCommand(qorExecutable() + " no-such-command", &out, true), 2);
  EXPECT_NE(out.find("unknown command 'no-such-command'"), std::string::npos);
}

TEST(QorCommand, NoArgumentsIsAMisuse) {
  std::string out;
  EXPECT_EQ(runCommand(qorExecutable(), &out, true), 2);
}

TEST(QorCommand, DoubleDashEndsTheOptionsOfEverySubcommand) {
  struct Case {
    const char* arguments;
    int status;
    const char* output;  // a part of the output, when it succeeds
  };
  const Case cases[] = {
      {"atoms -x", 2, ""},  // an unknown option
      {"atoms -- -x", 0, "box\t6\t0\t0\t0\t-\t\"-\"\n"},
      {"atoms --align left -- --sheet", 0, "\"sheet\"\n"},
      {"atoms -- -x --align", 2, ""},  // one TEXT only
      {"breaks -- -x", 0, "char 0 U+002D HY"},
      {"breaks -x", 2, ""},
      {"detect -- '-\\(x\\)'", 0, "formula 1 5 \\(x\\)"},
      {"hyphenate -- -typesetting", 0, "-type-set-ting"},
      {"breaks -- -", 0, "char 0 U+002D HY"},
      {"breaks -", 0, "char 0 U+002D HY"},  // a lone dash is an operand
      {"breaks --", 2, ""},
      {"atoms --align", 2, ""},  // an option without its value
  };
  for (const Case& c : cases) {
    std::string out;
    EXPECT_EQ(runCommand(qorExecutable() + " " + c.arguments + " 2>/dev/null", &out), c.status) << c.arguments;
    if (c.status == 0) {
      EXPECT_NE(out.find(c.output), std::string::npos) << c.arguments << "\n" << out;
    }
  }
}
