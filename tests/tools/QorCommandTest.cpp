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
