/*
 * Runs the qor binary's device-value command and checks the lookup names it tries, the entry it
 * picks and its exit status. The tests go through run, which returns the printed text and hands
 * the status back through a pointer. A lookup that completes exits with 0 even when nothing
 * matches, an unknown profile gives 1 and a missing key gives 2.
 */
#include <gtest/gtest.h>

#include "tests/support/TempDir.h"

namespace {

std::string run(const std::string& arguments, int* status) {
  std::string output;
  *status = runCommand(qorExecutable() + " device-value " + arguments, &output, true);
  return output;
}

// The two iPad values differ only by the trailing r, so a lookup that stopped at block~ipad for
// ipad-retina would print 97 and fail.
const char* const kSixEntries =
    "block@2x=35 block-568h@2x=40 block-667h@2x=47 block@3x=55 block~ipad=97 block~ipad@2x=97r";

}  // namespace

TEST(DeviceValueCommand, ChoosesTheEntryOfEachProfile) {
  struct Case {
    const char* profile;
    const char* tried;
    const char* chosen;
  } cases[] = {
      {"iphone-3.5", "tried: block@2x block\n", "chosen: block@2x\nvalue: 35\n"},
      {"iphone-4", "tried: block-568h@2x block@2x block-568h block\n", "chosen: block-568h@2x\nvalue: 40\n"},
      {"iPhone7,2", "tried: block-667h@2x block@2x block-667h block\n", "chosen: block-667h@2x\nvalue: 47\n"},
      {"iphone-5.5", "tried: block@3x block\n", "chosen: block@3x\nvalue: 55\n"},
      {"ipad", "tried: block~ipad block\n", "chosen: block~ipad\nvalue: 97\n"},
      {"ipad-retina", "tried: block~ipad@2x block~ipad block@2x block\n", "chosen: block~ipad@2x\nvalue: 97r\n"},
  };
  for (const Case& c : cases) {
    int status = -1;
    std::string output = run(std::string(c.profile) + " block " + kSixEntries, &status);
    EXPECT_EQ(status, 0) << output;
    EXPECT_NE(output.find(c.tried), std::string::npos) << output;
    EXPECT_NE(output.find(c.chosen), std::string::npos) << output;
  }
}

TEST(DeviceValueCommand, ListsSuffixesWithoutEntriesAndReportsNoMatch) {
  int status = -1;
  std::string output = run("ipad-pro-12.9 icon", &status);
  EXPECT_EQ(status, 0);
  EXPECT_NE(output.find("profile: ipad-pro-12.9 (iPad6,7"), std::string::npos) << output;
  EXPECT_NE(output.find("suffixes: \"-1366h~ipad@2x\" \"~ipad@2x\" \"-1366h~ipad\" \"~ipad\" \"-1366h@2x\" \"@2x\" "
                        "\"-1366h\" \"\"\n"),
            std::string::npos)
      << output;
  // With a key but no KEY=VALUE entries there is nothing to choose from, so not even "chosen:
  // none" is printed.
  EXPECT_EQ(output.find("chosen"), std::string::npos);

  // iphone-3.5 tries only block@2x and block, so the block-568h@2x entry is passed over.
  output = run("iphone-3.5 block block-568h@2x=1", &status);
  EXPECT_EQ(status, 0);
  EXPECT_NE(output.find("chosen: none\n"), std::string::npos) << output;
}

TEST(DeviceValueCommand, RefusesUnknownProfilesAndMissingArguments) {
  int status = -1;
  std::string output = run("toaster block", &status);
  EXPECT_EQ(status, 1);
  EXPECT_NE(output.find("unknown device profile 'toaster' (known: iphone-3.5"), std::string::npos) << output;

  run("iphone-4", &status);
  EXPECT_EQ(status, 2);

  std::string help;
  runCommand(qorExecutable() + " --help", &help);
  EXPECT_NE(help.find("device-value PROFILE KEY"), std::string::npos) << help;
}
