/*
 * Checks that a share sheet reports the activity chosen in it once, and which sheet is left on
 * screen. Each row presents a fresh sheet from one shared root, makes its choice, lets the clock
 * run, then compares the collected reports. An app activity either finishes by itself or shows a
 * controller and is finished by the test later. Every row must end with nothing presented, because
 * the next one presents from the same root.
 */
#include "platform/uikit/UIActivityViewController.h"

#include <gtest/gtest.h>

#include "platform/dispatch/ManualClock.h"
#include "platform/dispatch/PumpMain.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/uikit/UIWindow.h"
#include "tests/platform/uikit/ShownWindow.h"

namespace {

// An activity of the app's: performs at once or through a sheet of its own.
class PostActivity : public UIActivity {
 public:
  explicit PostActivity(bool withSheet) : withSheet(withSheet) {}
  std::string activityType() const override { return "PostToShelf"; }
  std::string activityTitle() const override { return "Post"; }
  bool canPerformWithActivityItems(const std::vector<Ref<NSObject>>& items) const override { return !items.empty(); }
  void prepareWithActivityItems(const std::vector<Ref<NSObject>>& items) override { prepared = items.size(); }
  // Null sends the choice on to performActivity(); a controller is shown instead, and the end is
  // then reported from outside.
  Ref<UIViewController> activityViewController() override { return withSheet ? sheet : nullptr; }
  void performActivity() override { activityDidFinish(true); }
  bool withSheet;
  size_t prepared = 0;
  // Created even when withSheet is false, so comparing it with an empty presentedViewController()
  // is false rather than null equal to null.
  Ref<UIViewController> sheet = std::make_shared<UIViewController>();
};

class UIActivityViewControllerTest : public ::testing::Test {
 public:
  void settle() {
    settleOnClock(clock.clock());
  }
  Ref<UIActivityViewController> present(std::vector<Ref<UIActivity>> activities) {
    auto sheet = UIActivityViewController::create({std::make_shared<NSObject>()}, std::move(activities));
    // Leaves Print out of the available types in every row, not only in the one that tries to
    // choose it.
    sheet->setExcludedActivityTypes({UIActivityTypePrint});
    sheet->setCompletionWithItemsHandler([this](const std::string& type, bool completed, const std::vector<Ref<NSObject>>&,
                                                const Ref<NSError>&) {
      // Cancelling passes an empty type, which is why the expected report begins with a space.
      reports.push_back(type + (completed ? " completed" : " not completed"));
    });
    root->presentViewController(sheet, true);
    settle();
    return sheet;
  }

  // Members are built in this order: profile and clock are in place before the root and window,
  // and the window needs the root.
  ScopedDeviceProfile phone{"iphone-4.7"};
  ScopedManualClock clock;
  Ref<UIViewController> root = std::make_shared<UIViewController>();
  Ref<UIWindow> window = showInWindow(root);
  std::vector<std::string> reports;
};

TEST_F(UIActivityViewControllerTest, TheChosenActivityIsReportedOnce) {
  struct Row {
    const char* sentence;
    bool withSheet;
    std::function<void(UIActivityViewController&)> choose;
    std::vector<std::string> reports;
    bool sheetShown;
  };
  const std::vector<Row> rows = {
      {"one of the sheet's own", false, [](UIActivityViewController& s) { s.performActivityOfType(UIActivityTypeMail); },
       {"UIActivityTypeMail completed"}, false},
      {"an app activity that performs", false, [](UIActivityViewController& s) { s.performActivityOfType("PostToShelf"); },
       {"PostToShelf completed"}, false},
      {"an app activity with a sheet of its own, ended later", true,
       [](UIActivityViewController& s) { s.performActivityOfType("PostToShelf"); }, {}, true},
      {"an excluded type cannot be chosen", false, [](UIActivityViewController& s) { s.performActivityOfType(UIActivityTypePrint); },
       {}, false},
      {"cancelled", false, [](UIActivityViewController& s) { s.cancel(); }, {" not completed"}, false},
      {"a second choice is ignored", false,
       [](UIActivityViewController& s) {
         // All three calls come before the clock moves, so the later two meet a choice already
         // made.
         s.performActivityOfType(UIActivityTypeMail);
         s.performActivityOfType(UIActivityTypeMessage);
         s.cancel();
       },
       {"UIActivityTypeMail completed"}, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.sentence);
    reports.clear();
    auto post = std::make_shared<PostActivity>(row.withSheet);
    Ref<UIActivityViewController> sheet = present({post});
    EXPECT_EQ(sheet->availableActivityTypes(),
              (std::vector<std::string>{UIActivityTypeCopyToPasteboard, UIActivityTypeMail, UIActivityTypeMessage, "PostToShelf"}));
    row.choose(*sheet);
    settle();
    EXPECT_EQ(reports, row.reports);
    EXPECT_EQ(root->presentedViewController() == post->sheet, row.sheetShown);
    if (row.sheetShown) {
      EXPECT_EQ(post->prepared, 1u);
      // The first end counts, here as not completed; the second must add no report.
      post->activityDidFinish(false);
      post->activityDidFinish(true);
      EXPECT_EQ(reports, std::vector<std::string>{"PostToShelf not completed"});
      root->dismissViewControllerAnimated(false);
      settle();
    } else if (reports.empty()) {
      // Only the excluded type gets here: it leaves no report and no sheet of the activity's own.
      // Cancelling clears the root for the next row.
      EXPECT_EQ(root->presentedViewController(), sheet) << "nothing chosen: the sheet stays";
      sheet->cancel();
      settle();
    }
    EXPECT_EQ(root->presentedViewController(), nullptr);
  }
}

}  // namespace
