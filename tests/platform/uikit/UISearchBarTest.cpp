/*
 * Drives a search bar in a visible window with simulated taps and key strokes and checks what its
 * delegate hears. The recording delegate appends a string for most callbacks, so a test can
 * compare the order of events as one vector. Typing goes to the first responder, so a test that
 * types first taps the field. The last test looks at layout and at pixels of a window snapshot
 * instead of the log.
 */
#include "platform/uikit/UISearchBar.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/dispatch/ManualClock.h"
#include "platform/dispatch/PumpMain.h"
#include "platform/uikit/UIKeyboard.h"
#include "platform/uikit/UITouchDriver.h"
#include "platform/uikit/UIWindow.h"

namespace {

// A veto in shouldChangeTextInRange leaves no entry of its own, so a refused text shows in the log
// only as a missing "changed:" line.
class Recorder : public UISearchBarDelegate {
 public:
  std::vector<std::string> log;
  bool allowBegin = true;
  std::string refused;  // text the delegate will not let in
  bool searchBarShouldBeginEditing(UISearchBar&) override {
    log.push_back("should-begin");
    return allowBegin;
  }
  void searchBarTextDidBeginEditing(UISearchBar&) override { log.push_back("did-begin"); }
  void searchBarTextDidEndEditing(UISearchBar&) override { log.push_back("did-end"); }
  void textDidChange(UISearchBar&, const std::string& text) override { log.push_back("changed:" + text); }
  bool shouldChangeTextInRange(UISearchBar&, NSRange, const std::string& replacement) override {
    return replacement != refused;
  }
  void searchBarSearchButtonClicked(UISearchBar&) override { log.push_back("search"); }
  void searchBarCancelButtonClicked(UISearchBar& bar) override {
    log.push_back("cancel");
    // Resigning after the entry is pushed is what puts "did-end" behind "cancel" in the expected
    // log.
    bar.resignFirstResponder();
  }
};

class UISearchBarTest : public ::testing::Test {
 public:
  void SetUp() override {
    window->makeKeyAndVisible();
    bar->setDelegate(recorder);
    window->addSubview(bar);
    window->layoutIfNeeded();
  }
  void TearDown() override {
    // Gives up the keyboard before the next test and lets queued work run while the fixture's
    // members still exist.
    bar->resignFirstResponder();
    pumpMainUntilIdle();
  }

  ScopedManualClock clock;
  Ref<UIWindow> window = UIWindow::create(CGRectMake(0, 0, 320, 480));
  // The height is given as 0 and the first test expects kHeight, so the bar sets its own height.
  Ref<UISearchBar> bar = UISearchBar::create(CGRectMake(0, 20, 320, 0));
  Ref<Recorder> recorder = std::make_shared<Recorder>();
  // Members are built in declared order, so the driver must stay below the window and the clock it
  // is given.
  UITouchDriver driver{window, clock.clock()};
};

TEST_F(UISearchBarTest, TypingSearchingAndCancelReachTheDelegate) {
  EXPECT_DOUBLE_EQ(bar->frame().size.height, UISearchBar::kHeight);
  bar->setShowsCancelButton(true);
  window->layoutIfNeeded();
  EXPECT_FALSE(bar->cancelButton()->isHidden());
  EXPECT_LT(CGRectGetMaxX(bar->searchField()->frame()), bar->cancelButton()->frame().origin.x);

  CGPoint fieldCentre = bar->searchField()->convertPointToView({60, 14}, nullptr);
  driver.tap(fieldCentre);
  ASSERT_TRUE(bar->isFirstResponder());
  // The veto compares the whole replacement: "ink" passes, "x" alone does not. The text goes
  // "ink", still "ink", then "in" after the delete.
  recorder->refused = "x";
  UIKeyboard::typeText("ink");
  UIKeyboard::typeText("x");
  UIKeyboard::typeDeleteBackward();
  // The newline is reported as a search and does not enter the text, which stays "in".
  UIKeyboard::typeText("\n");
  CGRect cancel = bar->cancelButton()->convertRectToView(bar->cancelButton()->bounds(), nullptr);
  driver.tap({CGRectGetMidX(cancel), CGRectGetMidY(cancel)});
  // The refused "x" changes nothing and is not reported.
  EXPECT_EQ(recorder->log, (std::vector<std::string>{"should-begin", "did-begin", "changed:ink", "changed:in", "search",
                                                     "cancel", "did-end"}));
  EXPECT_EQ(bar->text(), "in");
  EXPECT_FALSE(bar->isFirstResponder());
}

TEST_F(UISearchBarTest, ARefusingDelegateKeepsTheKeyboardDownAndSetTextIsSilent) {
  recorder->allowBegin = false;
  EXPECT_FALSE(bar->becomeFirstResponder());
  EXPECT_FALSE(UIKeyboard::isVisible());
  // Text set in code gives no "changed:quiet" entry; the log keeps its one line from the refused
  // start.
  bar->setText("quiet");
  EXPECT_EQ(bar->text(), "quiet");
  EXPECT_EQ(recorder->log, (std::vector<std::string>{"should-begin"}));
  // Without a cancel button the field takes the width.
  EXPECT_TRUE(bar->cancelButton()->isHidden());
  EXPECT_DOUBLE_EQ(bar->searchField()->frame().size.width, 320 - 2 * UISearchBar::kMargin);
}

}  // namespace

namespace {

TEST_F(UISearchBarTest, TheIconIsTheFieldsLeftViewAndABackgroundImageReplacesTheTint) {
  Ref<UITextField> field = bar->searchField();
  field->layoutIfNeeded();
  ASSERT_NE(field->leftView(), nullptr);
  CGRect icon = field->leftView()->frame();
  EXPECT_GT(icon.origin.x, 0);
  EXPECT_GE(field->textRectForBounds(field->bounds()).origin.x, CGRectGetMaxX(icon));

  Ref<CGImage> red = CGImage::create(1, 1, {0xffff0000});
  // A 20 by 10 image needs 200 pixels, hence the length of the vector.
  bar->setImage(UIImage::imageWithCGImage(CGImage::create(20, 10, std::vector<uint32_t>(200, 0xff000000))),
                UISearchBarIconSearch, UIControlStateNormal);
  field->layoutIfNeeded();
  EXPECT_EQ(field->leftView()->frame().size, (CGSize{20, 10}));

  Ref<CGImage> before = window->snapshotImage();
  double scale = double(before->width()) / 320;
  // The bar starts at y 20, so (2, 22) lies two points inside its top left corner. Snapshots are
  // in pixels: at 640 wide the scale is 2 and the pixel is (4, 44). The corner must not be red
  // yet, or the later check would prove nothing.
  EXPECT_FALSE(before->colorAt(size_t(2 * scale), size_t(22 * scale)).red > 0.9 &&
               before->colorAt(size_t(2 * scale), size_t(22 * scale)).green < 0.1);
  bar->setBackgroundImage(UIImage::imageWithCGImage(red));
  window->layoutIfNeeded();
  Ref<CGImage> after = window->snapshotImage();
  CGColor corner = after->colorAt(size_t(2 * scale), size_t(22 * scale));
  EXPECT_GT(corner.red, 0.9);
  EXPECT_LT(corner.green, 0.1);
}

}  // namespace
