// The help desk's demos of `qor ui-render` against their goldens.
#include <string>

#include <gtest/gtest.h>

#include "tests/support/PictureGolden.h"
#include "tests/support/TempDir.h"

namespace {

// The fixture's dates are at +0800; shown in that zone they read as written.
TEST(FeedbackRenderCommand, TheThreadListAndThreadsMatchTheirGoldens) {
  // Each row holds a demo, a golden and the options. The golden's name serves twice, for the
  // picture drawn into the temporary directory and for the file under ui-render/ it is compared
  // with, so renaming one means renaming the other.
  const char* const renders[][3] = {
      {"feedback-list", "feedback-list-iphone-4.7.png", "--device iphone-4.7"},
      {"feedback-thread", "feedback-thread-iphone-4.7.png", "--device iphone-4.7"},
      {"feedback-thread", "feedback-thread-closed-dark-ipad.png", "--device ipad --dark --id 92"},
  };
  for (const auto& [demo, golden, arguments] : renders) {
    TempDir dir;
    std::string output;
    // TZ is set here because the machine's own zone would otherwise decide the times shown. The
    // options are left unquoted so that the shell splits them into words.
    const int status = runCommand("TZ=Asia/Shanghai APP_HOME='" + dir.path() + "' " + qorExecutable() + " ui-render " +
                                      demo + " " + dir.file(golden) + " " + arguments,
                                  &output, true);
    // A failed render ends the test here, before the comparison looks for a picture that may not
    // have been written. The rows after it are not tried.
    ASSERT_EQ(status, 0) << golden << ": " << output;
    expectPictureMatchesGolden(dir.file(golden), std::string("ui-render/") + golden);
  }
  std::string output;
  // "9x" begins with a digit, so a parser that stopped at the first other character would take it
  // for 9. The whole word has to be refused, with status 2.
  EXPECT_EQ(runCommand(qorExecutable() + " ui-render feedback-thread x.png --id 9x", &output, true), 2);
  EXPECT_NE(output.find("'9x' is not a whole number (--id)"), std::string::npos) << output;
}

TEST(FeedbackRenderCommand, TheImageViewerMatchesItsGoldens) {
  // The first row gives no --state and so holds the default to a golden, while the other two ask
  // for the failed state on a phone and a tablet.
  const char* const renders[][2] = {
      {"feedback-viewer-iphone-4.7.png", "--device iphone-4.7"},
      {"feedback-viewer-failed-iphone-4.7.png", "--device iphone-4.7 --state failed"},
      {"feedback-viewer-failed-ipad.png", "--device ipad --state failed"},
  };
  for (const auto& [golden, arguments] : renders) {
    TempDir dir;
    std::string output;
    const int status = runCommand("APP_HOME='" + dir.path() + "' " + qorExecutable() + " ui-render feedback-viewer " +
                                      dir.file(golden) + " " + arguments,
                                  &output, true);
    ASSERT_EQ(status, 0) << golden << ": " << output;
    expectPictureMatchesGolden(dir.file(golden), std::string("ui-render/") + golden);
  }
  std::string output;
  // Any status but 0 passes, so the message checked next is what ties the failure to the bad
  // --state value.
  EXPECT_NE(runCommand(qorExecutable() + " ui-render feedback-viewer x.png --state sideways", &output, true), 0);
  EXPECT_NE(output.find("--state takes loaded or failed"), std::string::npos) << output;
}

TEST(FeedbackRenderCommand, TheComposeSheetMatchesItsGoldens) {
  const char* const renders[][2] = {
      {"feedback-compose-iphone-4.7.png", "--device iphone-4.7 --images 3"},
      {"feedback-compose-reply-dark-ipad.png", "--device ipad --reply --dark --images 1"},
  };
  for (const auto& [golden, arguments] : renders) {
    TempDir dir;
    std::string output;
    const int status = runCommand("APP_HOME='" + dir.path() + "' " + qorExecutable() + " ui-render feedback-compose " +
                                      dir.file(golden) + " " + arguments,
                                  &output, true);
    ASSERT_EQ(status, 0) << golden << ": " << output;
    expectPictureMatchesGolden(dir.file(golden), std::string("ui-render/") + golden);
  }
  std::string output;
  // 10 is the first count past the upper end of the range 0 to 9.
  EXPECT_NE(runCommand(qorExecutable() + " ui-render feedback-compose x.png --images 10", &output, true), 0);
  EXPECT_NE(output.find("--images takes 0 to 9"), std::string::npos) << output;
}

}  // namespace
