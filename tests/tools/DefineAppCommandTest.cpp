// `qor app` looking words of the sample book up, one process per device
// against a `qor serve` of the test's own: the selection menu's Define opens
// the dictionary screen over the reader (a form sheet on the tablet), Done
// closes it, and a phrase the dictionary does not hold says so.
#include <gtest/gtest.h>

#include <fstream>
#include <ostream>
#include <string>

#include "tests/support/ParamName.h"
#include "tests/support/PictureGolden.h"
#include "tests/support/TempDir.h"
#include "tests/tools/ServeProcess.h"

namespace {

struct DefineDevice {
  const char* profile;
  // The heading "The Harbour" on the page after the title page: its second
  // word, then both.
  const char* word;
  const char* phrase;
};

// Names the case by its device, so the test's name stays the same from build to build.
void PrintTo(const DefineDevice& device, std::ostream* out) { *out << device.profile; }

class DefineOnDevice : public ::testing::TestWithParam<DefineDevice> {};

TEST_P(DefineOnDevice, DefineShowsTheDictionaryOverTheReaderAndDoneClosesIt) {
  const DefineDevice device = GetParam();
  TempDir pictures, dir;
  ServedHome home{{"--fail", "POST popup_coupon=200 {}"}};
  ASSERT_TRUE(home.started()) << home.serve().text();
  int status = -1;
  // Signed in as a reader who owns the sample book: the server gives a book
  // whole only to its owner.
  std::string out = runQor("login --user reader --password-stdin < " + home.password(), &status);
  ASSERT_EQ(status, 0) << out;
  out = runQor("download 1", &status);
  ASSERT_EQ(status, 0) << out;
  // The first reading's introduction fades away at a tap; a right-edge tap
  // turns to the heading. The second Define shows only once Done closed the first.
  std::ofstream(dir.file("define.txt")) << "tap \"Menu\"\ntap \"Local\"\ntap \"The Harbour and the Garden\"\nwait 3\n"
                                           "tap 50% 50%\nwait 1\ntap 97% 50%\n"
                                        << "select " << device.word << "\ntap \"Define\"\nwait 1\nshot define\n"
                                        << "tap \"Done\"\nwait 1\n"
                                        << "select " << device.phrase << "\ntap \"Define\"\nwait 1\n"
                                        << "expect \"No definitions found\"\n";
  status = runCommand(sourceDir() + "/scripts/with-display " + qorExecutable() + " app --seed 1 --device " +
                          device.profile + " --shots " + pictures.path() + " --script " + dir.file("define.txt") +
                          " 2>&1",
                      &out, true);
  ASSERT_EQ(status, 0) << out;
  for (const char* answer : {"tap \"Define\": _LXReaderSelectionMenuAuxiliaryItemButton ", "tap \"Done\": UIButton ",
                             "expect \"No definitions found\": UILabel "})
    EXPECT_NE(out.find(answer), std::string::npos) << answer << "\n" << out;
  expectPictureMatchesGolden(pictures.file("define.png"), std::string("app/define-") + device.profile + ".png");
}

INSTANTIATE_TEST_SUITE_P(AppCommandTest, DefineOnDevice,
                         ::testing::Values(DefineDevice{"iphone-4.7", "92 176 205 176", "40 176 205 176"},
                                           DefineDevice{"ipad", "126 194 248 194", "56 194 248 194"}),
                         [](const ::testing::TestParamInfo<DefineDevice>& info) {
                           return deviceTestName(info.param.profile);
                         });

}  // namespace
