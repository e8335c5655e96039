#include <gtest/gtest.h>

#include <string>

#include "tests/support/TempDir.h"

namespace {

int formula(const std::string& arguments, std::string* output, bool mergeStderr = false) {
  return runCommand(qorExecutable() + " formula " + arguments, output, mergeStderr);
}

}  // namespace

TEST(FormulaCommandTest, DumpPrintsTheTree) {
  std::string output;
  ASSERT_EQ(formula("--dump 'x^2'", &output), 0);
  EXPECT_EQ(output,
            "Concatenation {\n  SuperScript {\n    Script: {\n      Text: 2\n    }\n    Text: x\n  }\n}\n");
  ASSERT_EQ(formula("--dump --delimited '\\(a\\) \\(b\\)'", &output), 0);
  EXPECT_EQ(output, "Concatenation {\n  Text: a\n  Text: b\n}\n");
}

TEST(FormulaCommandTest, ASourceThatDoesNotParseFails) {
  std::string output;
  EXPECT_EQ(formula("--dump '\\frac12'", &output, true), 1);
  EXPECT_EQ(output, "qor formula: the source does not parse\n");
  EXPECT_EQ(formula("'x^2'", &output, true), 2);
  EXPECT_NE(output.find("usage: qor formula --dump [--delimited] LATEX"), std::string::npos) << output;
  EXPECT_EQ(formula("--dump a b", &output, true), 2);
}
