/*
 * Drives a control center through layouts, property changes and touches, and checks its geometry
 * and the calls its host receives. `show` builds a fresh window, control center, host and touch
 * driver, so a test can call it again to start over. `RecordingHost` answers from fixed numbers
 * and logs the calls in order. Touch points are in window coordinates, mostly derived from the
 * laid-out frames. Time comes from a manual clock, so a test steps through a band's dismissal by
 * waiting on the driver. Two tests stand outside the fixture: one for the container view alone,
 * one for the registry.
 */
#include "reader/pages/LXReaderControlCenter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "platform/dispatch/ManualClock.h"
#include "platform/dispatch/PumpMain.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UITouchDriver.h"
#include "platform/uikit/UIWindow.h"
#include "reader/pages/LXReaderPagesRegistration.h"
#include "ui/look/ZKUIInterface.h"

namespace {

// The index that means no chapter. It has all bits set because 0 is a real chapter.
constexpr uint64_t kNone = ~uint64_t{0};

// A host that logs every call and answers from a small book: `pages` pages,
// `chapters` chapters starting at equal steps of progress, the page on
// screen being page 7 of chapter 1.
class RecordingHost : public LXReaderControlCenterDelegate {
 public:
  uint64_t pages = 120;
  uint64_t chapters = 5;
  std::set<uint64_t> unavailable;
  std::vector<std::string> log;
  // Runs inside the did-end call, after it is logged, so a test can read the control center's
  // state at that very moment.
  std::function<void(LXReaderControlCenterInterface&)> onEnd;
  // Set this before the host becomes the delegate: the control center asks once, when a new
  // delegate is set, and keeps the answer.
  bool implementsDrag = true;

  // Chapters start at index / chapters: with five, chapter 3 starts at 0.6. No chapter, or a book
  // without chapters, gives 0 and avoids dividing by zero.
  float chapterStart(uint64_t index) const {
    return index == kNone || chapters == 0 ? 0.0f : static_cast<float>(index) / static_cast<float>(chapters);
  }

  uint64_t numberOfProgressSlidablePagesInControlCenter(LXReaderControlCenterInterface&) override {
    log.push_back("pages");
    return pages;
  }
  uint64_t numberOfProgressSlidableChaptersInControlCenter(LXReaderControlCenterInterface&) override {
    log.push_back("chapters");
    return chapters;
  }
  std::set<uint64_t> indexesOfUnavailableChaptersInControlCenter(LXReaderControlCenterInterface&) override {
    log.push_back("unavailable");
    return unavailable;
  }
  std::string controlCenterTitleForProgressSlidableChapterAtIndex(LXReaderControlCenterInterface&, uint64_t index) override {
    log.push_back("chapter-title");
    return index == kNone ? "The Book" : "Chapter " + std::to_string(index + 1);
  }
  float controlCenterProgressForProgressSlidableChapterAtIndex(LXReaderControlCenterInterface&, uint64_t index) override {
    log.push_back("chapter-progress");
    return chapterStart(index);
  }
  uint64_t controlCenterIndexOfProgressSlidablePageForPageWithProgress(LXReaderControlCenterInterface&, float progress) override {
    log.push_back("page-index");
    // NaN stands for the page on screen rather than a place on the bar. It must be caught here,
    // since converting NaN to an integer is undefined.
    if (std::isnan(progress)) return 7;
    // Progress 1 would give page 120 of 120, one past the end, so the result is held to 119.
    // `pages` must be at least 1, or the subtraction wraps round.
    return std::min<uint64_t>(pages - 1, static_cast<uint64_t>(progress * static_cast<float>(pages)));
  }
  uint64_t controlCenterIndexOfProgressSlidableChapterForPageWithProgress(LXReaderControlCenterInterface&, float) override {
    log.push_back("chapter-index");
    return 1;
  }
  std::string controlCenterTitleForPageWithProgress(LXReaderControlCenterInterface&, float) override {
    log.push_back("page-title");
    return "Chapter";
  }
  bool implementsDidDragProgressBarKnob() const override { return implementsDrag; }
  bool implementsDidClickDismissButton() const override { return false; }

  void controlCenterDidClickDismissButton(LXReaderControlCenterInterface&) override { log.push_back("dismiss"); }
  void controlCenterDidClickTableOfContentsButton(LXReaderControlCenterInterface&) override { log.push_back("contents"); }
  void controlCenterDidClickSettingsButton(LXReaderControlCenterInterface&) override { log.push_back("settings"); }
  void controlCenterWillBeginDraggingProgressBarKnob(LXReaderControlCenterInterface&) override { log.push_back("will-begin"); }
  void controlCenterDidEndDraggingProgressBarKnob(LXReaderControlCenterInterface& controlCenter) override {
    log.push_back("did-end");
    if (onEnd) onEnd(controlCenter);
  }
  void controlCenterDidDragProgressBarKnob(LXReaderControlCenterInterface&) override { log.push_back("did-drag"); }

  size_t count(const std::string& entry) const { return std::count(log.begin(), log.end(), entry); }
};

// The control center over a whole window of a device, shown and laid out.
class ControlCenterTest : public ::testing::Test {
 protected:
  // Progress is set before the first layout, so the knob's first place has to come from a value
  // stored earlier. With `layout` false the subviews are left for the test to bring about.
  void show(const char* device = "iphone-4.7", float progress = 0.3f, bool layout = true) {
    // The profile comes before the window, whose bounds the control center takes as its frame. On
    // a repeated call `emplace` ends the previous profile before starting the new one.
    device_.emplace(device);
    window_ = UIWindow::create();
    window_->makeKeyAndVisible();
    controlCenter_ = LXReaderControlCenter::create(window_->bounds());
    host_ = std::make_shared<RecordingHost>();
    controlCenter_->setDelegate(host_);
    controlCenter_->setProgress(progress);
    window_->addSubview(controlCenter_);
    if (layout) window_->layoutIfNeeded();
    touch_.emplace(window_, clock_.clock());
  }
  // The application object is shared by all tests, so a status bar hidden in one would shift the
  // buttons in the next.
  void TearDown() override { UIApplication::sharedApplication()->setStatusBarHidden(false); }

  // The knob's centre in the window.
  CGPoint knobCentre() const {
    // The knob's frame is in the toolbar container's coordinates, and a null view converts to the
    // window's. On the phone at 0.3 the centre (119, 31) becomes (119, 618), as the container
    // starts at 587.
    const CGRect knob = controlCenter_->progressBarKnobLayer()->frame();
    return controlCenter_->toolbarContainer()->convertPointToView({CGRectGetMidX(knob), CGRectGetMidY(knob)}, nullptr);
  }

  // Members are destroyed in reverse order, so the clock and the device profile outlive the window
  // and the touch driver built on them.
  ScopedManualClock clock_;
  std::optional<ScopedDeviceProfile> device_;
  Ref<UIWindow> window_;
  Ref<LXReaderControlCenter> controlCenter_;
  Ref<RecordingHost> host_;
  std::optional<UITouchDriver> touch_;
};

// The tolerance absorbs floating-point noise only; an error of half a point still fails. `what`
// names the row, since the failing line is the same for all callers.
void expectRect(CGRect actual, CGRect expected, const char* what) {
  EXPECT_NEAR(actual.origin.x, expected.origin.x, 1e-6) << what;
  EXPECT_NEAR(actual.origin.y, expected.origin.y, 1e-6) << what;
  EXPECT_NEAR(actual.size.width, expected.size.width, 1e-6) << what;
  EXPECT_NEAR(actual.size.height, expected.size.height, 1e-6) << what;
}

// The settings button takes the right 50 of 375 points, and the other three share the remaining
// 325: 108.33 each, cut to 108, so they end at 324. The selected part of the bar is 119 wide
// because it ends at the knob's centre, 104 + 15.
TEST_F(ControlCenterTest, PhoneLayoutPlacesBandsButtonsToolbarAndKnob) {
  show();
  const LXReaderControlCenter& c = *controlCenter_;
  const struct {
    const char* what;
    CGRect actual;
    CGRect expected;
  } rows[] = {
      {"top band", c.overlayButtonsContainer()->frame(), {0, 0, 375, 80}},
      {"bottom band", c.toolbarContainer()->frame(), {0, 587, 375, 80}},
      {"dismiss", c.dismissButton()->frame(), {13, 24, 37, 37}},
      {"recommend", c.recommendButton()->frame(), {325, 24, 37, 37}},
      {"information", c.purchaseInformationButton()->frame(), {56, 24, 263, 37}},
      {"toolbar", c.toolbarBackgroundLayer()->frame(), {0, 35, 375, 45}},
      {"settings", c.settingsButton()->frame(), {325, 35, 50, 45}},
      {"contents", c.tableOfContentsButton()->frame(), {0, 35, 108, 45}},
      {"notes", c.notesButton()->frame(), {108, 35, 108, 45}},
      {"comments", c.commentsButton()->frame(), {216, 35, 108, 45}},
      {"separator", c.toolbarVerticalSeparatorLayer()->frame(), {325, 48, 0.5, 20}},
      {"bar", c.progressBarBackgroundLayer()->frame(), {0, 28, 375, 7}},
      // round(bar.minX + (bar.width - 30) × 0.3): the knob travels the whole bar.
      {"knob at 0.3, set before the first layout", c.progressBarKnobLayer()->frame(), {104, 16, 30, 30}},
      {"selected part", c.progressBarSelectedBackgroundLayer()->frame(), {0, 28, 119, 7}},
  };
  for (const auto& row : rows) expectRect(row.actual, row.expected, row.what);
  EXPECT_EQ(c.progressBarKnobLayer()->string(), "30%");
  EXPECT_EQ(c.tableOfContentsButton()->currentAttributedTitle()->string(), "Contents");
  EXPECT_EQ(c.commentsButton()->currentAttributedTitle()->string(), "Reviews");
  EXPECT_EQ(c.notesButton()->currentAttributedTitle()->string(), "Notes");
  EXPECT_FALSE(c.settingsButton()->currentAttributedTitle());
  EXPECT_TRUE(c.settingsButton()->currentMaskImage());
  EXPECT_TRUE(c.dismissButton()->currentMaskImage());
}

// The knob's edge, not its centre, meets the end of the bar. On the phone its left edge therefore
// runs from 0 to 345 and its centre from 15 to 360, the track on which the drag tests base their
// numbers.
TEST_F(ControlCenterTest, AtEitherEndTheKnobMeetsTheBarsEnd) {
  for (const char* device : {"iphone-4.7", "ipad"}) {
    for (float progress : {0.0f, 1.0f}) {
      SCOPED_TRACE(std::string(device) + " at " + std::to_string(progress));
      show(device, progress);
      const CGRect bar = controlCenter_->progressBarBackgroundLayer()->frame();
      const CGRect knob = controlCenter_->progressBarKnobLayer()->frame();
      if (progress == 0) EXPECT_EQ(CGRectGetMinX(knob), CGRectGetMinX(bar));
      else EXPECT_EQ(CGRectGetMaxX(knob), CGRectGetMaxX(bar));
      // Still whole on the screen.
      const CGRect shown = controlCenter_->toolbarContainer()->convertRectToView(knob, nullptr);
      EXPECT_GE(CGRectGetMinX(shown), 0);
      EXPECT_LE(CGRectGetMaxX(shown), window_->bounds().size.width);
    }
  }
}

// Layout picks the bands' place from the alpha: at 0 the top band sits its own height above the
// bounds and the bottom one starts at their lower edge, 667. The explicit `setNeedsLayout` makes
// sure that layout runs again.
TEST_F(ControlCenterTest, HiddenBandsWaitOutsideTheBounds) {
  show();
  controlCenter_->setAlpha(0);
  controlCenter_->setNeedsLayout();
  controlCenter_->layoutIfNeeded();
  expectRect(controlCenter_->overlayButtonsContainer()->frame(), {0, -80, 375, 80}, "top band");
  expectRect(controlCenter_->toolbarContainer()->frame(), {0, 667, 375, 80}, "bottom band");
  controlCenter_->setAlpha(1);
  controlCenter_->setNeedsLayout();
  controlCenter_->layoutIfNeeded();
  expectRect(controlCenter_->overlayButtonsContainer()->frame(), {0, 0, 375, 80}, "top band");
}

// The status bar is hidden before `show`, so the first layout already sees it. The buttons' top
// goes from 24 to 4.
TEST_F(ControlCenterTest, WithoutStatusBarTheButtonsMoveUp) {
  UIApplication::sharedApplication()->setStatusBarHidden(true);
  show();
  EXPECT_EQ(controlCenter_->dismissButton()->frame().origin.y, 4);
  EXPECT_EQ(controlCenter_->recommendButton()->frame().origin.y, 4);
}

// Before the call there is no settings button, so the getter has to run the layout itself. The
// frame is in the control center's coordinates: the band's 587 plus the button's 35 gives 622.
TEST_F(ControlCenterTest, SettingsButtonFrameLaysOutFirst) {
  show("iphone-4.7", 0, /*layout=*/false);
  EXPECT_FALSE(controlCenter_->settingsButton());
  expectRect(controlCenter_->settingsButtonFrame(), {325, 622, 50, 45}, "settings in the control center");
  // This one is never added to a window, and the answer is the zero rectangle although its own
  // frame is valid.
  auto loose = LXReaderControlCenter::create({0, 0, 375, 667});
  EXPECT_TRUE(CGRectEqualToRect(loose->settingsButtonFrame(), CGRectZero));
}

// Unlike on the phone, each text button keeps the width that fits its title, and the space left
// between 130 and 638 goes into the gaps.
TEST_F(ControlCenterTest, PadToolbarSpreadsFittingButtonsBetweenMargins) {
  show("ipad");
  const LXReaderControlCenter& c = *controlCenter_;
  const CGRect toc = c.tableOfContentsButton()->frame();
  const CGRect notes = c.notesButton()->frame();
  const CGRect comments = c.commentsButton()->frame();
  const CGRect settings = c.settingsButton()->frame();
  EXPECT_EQ(toc.origin.x, 130);
  EXPECT_EQ(CGRectGetMaxX(settings), 638);
  // The first two gaps must match exactly, while the third, which also holds the separator, may
  // differ by up to a point.
  const double gaps[] = {notes.origin.x - CGRectGetMaxX(toc), comments.origin.x - CGRectGetMaxX(notes),
                         settings.origin.x - CGRectGetMaxX(comments)};
  EXPECT_GT(gaps[0], 0);
  EXPECT_EQ(gaps[0], gaps[1]);
  EXPECT_NEAR(gaps[2], gaps[0], 1.0);
  EXPECT_EQ(toc.size.width, c.tableOfContentsButton()->sizeThatFits(CGSizeZero).width);
  const CGRect separator = c.toolbarVerticalSeparatorLayer()->frame();
  EXPECT_LT(separator.origin.x, settings.origin.x);
  EXPECT_GT(separator.origin.x, CGRectGetMaxX(comments));
}

// Each status leaves at most one element inside the button, so a change must remove the previous
// one as well as add its own. The title's right inset follows the element: its width plus 8, or
// just 8 without one.
TEST_F(ControlCenterTest, PurchaseStatusesSwapTheElementInsideTheInformationButton) {
  show();
  LXReaderControlCenter& c = *controlCenter_;
  c.setTitle("The Harbour Ledger");
  c.setPurchaseStatus(2);
  c.layoutIfNeeded();
  ASSERT_TRUE(c.purchaseButton());
  EXPECT_FALSE(c.purchaseStatusLabel());
  const CGRect content = c.purchaseInformationButton()->contentRectForBounds(c.purchaseInformationButton()->bounds());
  expectRect(c.purchaseButton()->frame(), {CGRectGetMaxX(content) - 50, content.origin.y, 50, content.size.height},
             "purchase button");
  // The purchase button is 50 wide, so the inset is 50 + 8.
  EXPECT_EQ(c.purchaseInformationButton()->titleEdgeInsets().right, 58);
  EXPECT_TRUE(c.purchaseInformationButton()->showsSeparator());
  EXPECT_EQ(c.purchaseInformationButton()->currentAttributedTitle()->string(), "The Harbour Ledger");

  c.setPurchaseStatus(1);
  c.layoutIfNeeded();
  EXPECT_FALSE(c.purchaseButton());
  ASSERT_TRUE(c.purchaseStatusLabel());
  EXPECT_EQ(c.purchaseStatusLabel()->text(), "Purchased");
  EXPECT_EQ(c.purchaseStatusLabel()->superview().get(), c.purchaseInformationButton().get());
  const double w = c.purchaseStatusLabel()->sizeThatFits(CGSizeZero).width;
  // The label is its text's width w plus 20 of padding, so the inset is w + 20 + 8.
  EXPECT_EQ(c.purchaseInformationButton()->titleEdgeInsets().right, w + 28);
  EXPECT_EQ(c.purchaseStatusLabel()->frame().size.width, w + 20);

  c.setPurchaseStatus(0);
  c.layoutIfNeeded();
  EXPECT_FALSE(c.purchaseButton());
  EXPECT_FALSE(c.purchaseStatusLabel());
  EXPECT_EQ(c.purchaseInformationButton()->titleEdgeInsets().right, 8);
  EXPECT_FALSE(c.purchaseInformationButton()->showsSeparator());

  c.setTitle("");
  c.layoutIfNeeded();
  // An empty title still leaves an attributed string in place; a null one would be dereferenced
  // here.
  EXPECT_EQ(c.purchaseInformationButton()->currentAttributedTitle()->string(), "");
}

// The setter accepts the value, and only the layout that has to choose an element stops the
// program. The death check runs that layout in a child process, so this one carries on.
TEST_F(ControlCenterTest, UnknownPurchaseStatusStopsAtTheNextLayout) {
  show();
  controlCenter_->setPurchaseStatus(3);
  EXPECT_DEATH(controlCenter_->layoutIfNeeded(), "Unrecognized purchase status 3.");
}

// Out-of-range values go to the nearest end, and the knob and its text follow at once, without a
// layout call from the test.
TEST_F(ControlCenterTest, ProgressIsClampedAndNaNKeepsIt) {
  show();
  controlCenter_->setProgress(1.5f);
  EXPECT_EQ(controlCenter_->progress(), 1.0f);
  EXPECT_EQ(CGRectGetMaxX(controlCenter_->progressBarKnobLayer()->frame()), 375);
  controlCenter_->setProgress(-2);
  EXPECT_EQ(controlCenter_->progress(), 0.0f);
  controlCenter_->setProgress(0.5f);
  // NaN compares false with both ends of the range, so clamping cannot place it; the earlier value
  // stays.
  controlCenter_->setProgress(std::nanf(""));
  EXPECT_EQ(controlCenter_->progress(), 0.5f);
  EXPECT_EQ(controlCenter_->progressBarKnobLayer()->string(), "50%");
}

// Drags that start on the knob's centre and end `dx`, `dy` away from it.
TEST_F(ControlCenterTest, DraggingTheKnobMovesTheProgress) {
  // The knob is held by its centre, so progress is (x - 15) / 345, clamped: 187.5 gives 172.5 /
  // 345 = 0.5. In the last row x does not change, and progress must stay exactly 0.3; working it
  // out again from the rounded knob at 119 would give 0.3014.
  const struct {
    const char* what;
    double toX;  // in the window; NaN: the knob's own x
    double dy;
    float progress;
    size_t drags;
  } rows[] = {
      {"to the middle of the screen", 187.5, 0, 0.5f, 1},
      {"past the left end", -40, 0, 0.0f, 1},
      {"past the right end", 500, 0, 1.0f, 1},
      {"straight up only", std::nan(""), -20, 0.3f, 0},
  };
  for (const auto& row : rows) {
    show();
    const CGPoint from = knobCentre();
    const double toX = std::isnan(row.toX) ? from.x : row.toX;
    touch_->down({from});
    touch_->move({{toX, from.y + row.dy}});
    EXPECT_EQ(controlCenter_->progress(), row.progress) << row.what;
    EXPECT_EQ(host_->count("did-drag"), row.drags) << row.what;
    touch_->lift();
  }
}

// The finger's height above its starting point sets the granularity: up to 60 points it moves by
// page, from 61 by chapter. The chapter index exists only in the second mode.
TEST_F(ControlCenterTest, PullingUpMovesByChapterAndSnapsToItsStart) {
  show();
  const CGPoint from = knobCentre();
  touch_->down({from});
  touch_->move({{from.x, from.y - 60}});
  EXPECT_EQ(controlCenter_->progressSlidingHUD()->granularity(), LXReaderProgressSlidingGranularityPage);
  EXPECT_EQ(controlCenter_->indexForCurrentChapter(), kNone);
  // Only the height changes here, so a sideways move is not needed to switch.
  touch_->move({{from.x, from.y - 61}});
  ASSERT_EQ(controlCenter_->progressSlidingHUD()->granularity(), LXReaderProgressSlidingGranularityChapter);

  // Five chapters: the knob's place picks round(4 × p), and the knob snaps to the chapter's start.
  const double lo = 15, hi = 375 - 15;
  // With five chapters, 0.6 gives 2.4 and picks chapter 2, while 0.625 gives 2.5 and rounds up to
  // 3. The knob then sits at the chapter's start, 0.4 or 0.6, not under the finger.
  const struct {
    float at;
    uint64_t chapter;
  } rows[] = {{0.6f, 2}, {0.625f, 3}, {0.0f, 0}, {1.0f, 4}};
  for (const auto& row : rows) {
    // The choice follows the finger's place, not the snapped knob; otherwise each row would depend
    // on the one before.
    touch_->move({{lo + (hi - lo) * row.at, from.y - 80}});
    EXPECT_EQ(controlCenter_->indexForCurrentChapter(), row.chapter) << row.at;
    EXPECT_EQ(controlCenter_->progress(), host_->chapterStart(row.chapter)) << row.at;
    EXPECT_EQ(controlCenter_->progressSlidingHUD()->title(), "Chapter " + std::to_string(row.chapter + 1));
  }
  // Coming back down in the same drag returns to pages and drops the chosen chapter.
  touch_->move({{from.x, from.y - 10}});
  EXPECT_EQ(controlCenter_->progressSlidingHUD()->granularity(), LXReaderProgressSlidingGranularityPage);
  EXPECT_EQ(controlCenter_->indexForCurrentChapter(), kNone);
  touch_->lift();
}

// The host needs the chosen chapter in its did-end call, so the index outlives the release and
// goes away with the band. The finger at 0.75 of the track gives round(4 × 0.75) = 3.
TEST_F(ControlCenterTest, ReleaseInChapterGranularityTellsTheChapterUntilTheBandLeaves) {
  show();
  uint64_t atEnd = 0;
  host_->onEnd = [&](LXReaderControlCenterInterface& c) { atEnd = c.indexForCurrentChapter(); };
  const CGPoint from = knobCentre();
  touch_->down({from});
  touch_->move({{15 + 345 * 0.75, from.y - 70}});
  touch_->lift();
  EXPECT_EQ(atEnd, 3u);
  EXPECT_TRUE(controlCenter_->progressSlidingHUD());
  // Longer than the 0.3 s dismissal, so the band is gone afterwards.
  touch_->wait(0.35);
  EXPECT_FALSE(controlCenter_->progressSlidingHUD());
  EXPECT_EQ(controlCenter_->indexForCurrentChapter(), kNone);
}

// The rounding formula multiplies by the number of chapters less one. One chapter makes that 0
// wherever the finger is; with none, the unsigned subtraction would wrap, so that case needs its
// own answer.
TEST_F(ControlCenterTest, OneChapterAlwaysChoosesItAndNoChapterChoosesNone) {
  for (uint64_t chapters : {1u, 0u}) {
    show();
    // The count is changed after `show`, which makes a new host, and still takes effect because
    // the control center asks for it when the drag begins.
    host_->chapters = chapters;
    uint64_t atEnd = 0;
    host_->onEnd = [&](LXReaderControlCenterInterface& c) { atEnd = c.indexForCurrentChapter(); };
    const CGPoint from = knobCentre();
    touch_->down({from});
    touch_->move({{300, from.y - 70}});
    touch_->lift();
    EXPECT_EQ(atEnd, chapters == 1 ? 0 : kNone) << chapters;
    if (chapters == 0) {
      // Nothing to snap to: the knob stays under the finger.
      // The centre's track runs from 15 to 375 - 15.
      EXPECT_NEAR(controlCenter_->progress(), (300.0 - 15) / 345, 1e-6);
    }
  }
}

// The log starts with will-begin, so setting the delegate and laying out ask the host nothing. The
// counts are read once per drag, and the page's index and title again on each move, before the
// host hears of it.
TEST_F(ControlCenterTest, OneDragCallsTheHostInOrder) {
  show();
  const CGPoint from = knobCentre();
  touch_->down({from});
  touch_->move({{from.x + 10, from.y}});
  touch_->move({{from.x + 20, from.y}});
  touch_->lift();
  const std::vector<std::string> expected = {
      "will-begin", "pages", "chapters", "unavailable", "page-index", "page-title",  // band shown on the page on screen
      "page-index", "page-title", "did-drag",                                      // first move
      "page-index", "page-title", "did-drag",                                      // second move
      "did-end"};
  EXPECT_EQ(host_->log, expected);
  // The finger ends at 119 + 20 = 139, so progress is 124 / 345 = 0.359 and the page is 43 of 120.
  EXPECT_EQ(controlCenter_->progressSlidingHUD()->indexForCurrentPage(),
            static_cast<uint64_t>(controlCenter_->progress() * 120));
}

// A touch on the knob while the band is leaving must stop the dismissal and keep the same band.
// The wait of 0.5 s runs past the time at which the old dismissal would have removed it.
TEST_F(ControlCenterTest, DragDuringTheDismissalTakesTheBandBack) {
  show();
  const CGPoint from = knobCentre();
  touch_->drag(from, {from.x + 30, from.y});
  const Ref<LXReaderProgressSlidingHUD> band = controlCenter_->progressSlidingHUD();
  ASSERT_TRUE(band);
  touch_->down({knobCentre()});  // 1/60 s into the 0.3 s dismissal
  touch_->wait(0.5);
  EXPECT_EQ(controlCenter_->progressSlidingHUD(), band);
  EXPECT_EQ(band->alpha(), 1);
  EXPECT_EQ(host_->count("pages"), 1u);  // the band was not made again
  // Released without a move, the band must still be dismissed and the top buttons brought back to
  // full alpha.
  touch_->lift();
  touch_->wait(0.5);
  EXPECT_FALSE(controlCenter_->progressSlidingHUD());
  EXPECT_EQ(controlCenter_->overlayButtonsContainer()->alpha(), 1);
}

// A cancelled touch dismisses the band as a release does, but the host gets no did-end, which it
// could take for a chosen place.
TEST_F(ControlCenterTest, CancelledDragMakesNoEndCall) {
  show();
  const CGPoint from = knobCentre();
  touch_->down({from});
  touch_->move({{from.x + 30, from.y}});
  touch_->cancel();
  EXPECT_EQ(host_->count("did-end"), 0u);
  touch_->wait(0.35);
  EXPECT_FALSE(controlCenter_->progressSlidingHUD());
}

// Disabling must block the drag without letting touches fall through to the page, where a tap on a
// dead button would act on the content.
TEST_F(ControlCenterTest, DisabledToolbarIgnoresDragsAndAbsorbsTaps) {
  show();
  controlCenter_->setToolbarEnabled(false);
  EXPECT_EQ(controlCenter_->progressBarKnobLayer()->backgroundColor(), zk_lightGrayColor()->CGColor());
  const CGPoint from = knobCentre();
  touch_->drag(from, {from.x + 100, from.y});
  EXPECT_TRUE(host_->log.empty());
  EXPECT_FALSE(controlCenter_->progressSlidingHUD());
  EXPECT_EQ(controlCenter_->progress(), 0.3f);

  const CGPoint contents = controlCenter_->tableOfContentsButton()->convertPointToView({54, 22}, nullptr);
  // The disabled button (or its band) takes the tap; the page under it does not.
  UIView* hit = window_->hitTest(contents, nullptr);
  EXPECT_TRUE(hit == controlCenter_->tableOfContentsButton().get() || hit == controlCenter_->toolbarContainer().get());
  touch_->tap(contents);
  EXPECT_TRUE(host_->log.empty());

  // Enabling again restores the colour and the same tap now reaches the host; its log was empty
  // until then, so it holds just this one entry.
  controlCenter_->setToolbarEnabled(true);
  EXPECT_EQ(controlCenter_->progressBarKnobLayer()->backgroundColor(), zk_greenColor()->CGColor());
  touch_->tap(contents);
  EXPECT_EQ(host_->log, std::vector<std::string>{"contents"});
}

TEST_F(ControlCenterTest, TouchRouting) {
  show();
  const CGPoint knob = knobCentre();
  // 7 pt outside the knob still takes it.
  EXPECT_EQ(window_->hitTest({knob.x + 15 + 6.5, knob.y}, nullptr), controlCenter_.get());
  // The knob reaches 15 points from its centre, so 21.5 is 6.5 outside its edge and within the
  // 7-point margin. The knob must still move right from such an off-centre grip.
  touch_->drag({knob.x + 21.5, knob.y}, {knob.x + 41.5, knob.y});
  EXPECT_EQ(host_->count("will-begin"), 1u);
  EXPECT_GT(controlCenter_->progress(), 0.3f);

  // The bar away from the knob swallows the touch and does nothing.
  show();
  // The bar spans 28 to 35 in the container, so y = 31 is on it, and x = 330 is far from the knob
  // centred at 119.
  const CGPoint bar = controlCenter_->toolbarContainer()->convertPointToView({330, 31}, nullptr);
  EXPECT_EQ(window_->hitTest(bar, nullptr), controlCenter_.get());
  touch_->drag(bar, {bar.x - 100, bar.y});
  EXPECT_TRUE(host_->log.empty());
  EXPECT_EQ(controlCenter_->progress(), 0.3f);

  // Empty chrome lets the touch through to the pages.
  EXPECT_EQ(controlCenter_->hitTest({187, 300}, nullptr), nullptr);
  // This point lies inside the top band but above its buttons, which start at 24; being inside a
  // band is not enough to take a touch.
  EXPECT_EQ(controlCenter_->hitTest({300, 10}, nullptr), nullptr);
}

// The host answers false for the dismiss button, so that tap must not lead to a call even though
// the method exists and would log it. The settings tap shows that taps do arrive.
TEST_F(ControlCenterTest, ButtonClicksReachOnlyImplementedMethods) {
  show();
  touch_->tap(controlCenter_->settingsButton()->convertPointToView({25, 22}, nullptr));
  touch_->tap(controlCenter_->dismissButton()->convertPointToView({18, 18}, nullptr));
  EXPECT_EQ(host_->log, std::vector<std::string>{"settings"});
}

// With the bar 20 wide and the knob 30, the travel is -10. Dividing by it would give a reversed
// progress, so the drag must leave the value alone.
TEST_F(ControlCenterTest, BarNarrowerThanTheKnobMovesNothing) {
  show();
  controlCenter_->setFrame({0, 0, 20, 667});
  controlCenter_->layoutIfNeeded();
  ASSERT_LT(controlCenter_->progressBarBackgroundLayer()->frame().size.width, 30);
  const CGPoint from = knobCentre();
  touch_->down({from});
  touch_->move({{from.x + 5, from.y}});
  touch_->lift();
  EXPECT_EQ(host_->count("did-drag"), 0u);
  EXPECT_EQ(controlCenter_->progress(), 0.3f);
}

// The text is set after the descriptor is cleared, and the snapshot forces real drawing, where a
// null font would matter.
TEST_F(ControlCenterTest, KnobWithoutFontDescriptorStillDraws) {
  show();
  controlCenter_->setProgressBarKnobFontDescriptor(nullptr);
  controlCenter_->layoutIfNeeded();
  controlCenter_->setProgress(0.42f);
  EXPECT_EQ(controlCenter_->progressBarKnobLayer()->string(), "42%");
  EXPECT_TRUE(window_->snapshotImage());
}

// The answers about optional methods are read when the delegate changes and then kept. Setting the
// same object again is no change, so the earlier yes still holds.
TEST_F(ControlCenterTest, DelegateFlagsFollowTheDelegate) {
  show();
  host_->implementsDrag = false;
  controlCenter_->setDelegate(host_);  // the same host: nothing is asked again
  const CGPoint from = knobCentre();
  touch_->drag(from, {from.x + 30, from.y});
  EXPECT_GT(host_->count("did-drag"), 0u);
  auto other = std::make_shared<RecordingHost>();
  other->implementsDrag = false;
  controlCenter_->setDelegate(other);
  // The first drag moved the knob, so its centre is read again. The host still gets did-end, which
  // is not optional.
  touch_->drag(knobCentre(), {knobCentre().x + 30, knobCentre().y});
  EXPECT_EQ(other->count("did-drag"), 0u);
  EXPECT_EQ(other->count("did-end"), 1u);
}

// The style reaches the layers and the buttons alike, with no layout call between setting it and
// the checks.
TEST_F(ControlCenterTest, StyleRecoloursTheToolbar) {
  show();
  controlCenter_->setStyle(1);
  const CGColor dark = UIColor::colorWithRed(52.0 / 255, 53.0 / 255, 53.0 / 255, 1)->CGColor();
  EXPECT_EQ(controlCenter_->toolbarBackgroundLayer()->backgroundColor(), dark);
  EXPECT_EQ(controlCenter_->dismissButton()->style(), 1u);
  EXPECT_EQ(controlCenter_->progressBarBackgroundLayer()->backgroundColor()->alpha, 0.95);
  EXPECT_EQ(controlCenter_->toolbarVerticalSeparatorLayer()->backgroundColor()->alpha, 1);
  // An unknown style stops in the setter itself, unlike an unknown purchase status, which waits
  // for the layout.
  EXPECT_DEATH(controlCenter_->setStyle(2), "Unrecognized style 2.");
}

}  // namespace

namespace {

// A band whose only button is disabled keeps taps on it from the page.
TEST(ControlCenterContainerTest, DisabledControlAbsorbsTheTouch) {
  // The button covers x 0 to 50 and y 35 to 80, so (25, 50) is on it and (150, 10) is on the bare
  // band.
  auto band = std::make_shared<_LXReaderControlCenterContainerView>(CGRectMake(0, 0, 200, 80));
  auto button = LXReaderToolbarButton::create({0, 35, 50, 45});
  band->addSubview(button);
  button->setUserInteractionEnabled(false);  // the base finds nothing under the point
  button->setEnabled(false);
  EXPECT_EQ(band->hitTest({25, 50}, nullptr), band.get());
  button->setEnabled(true);
  // User interaction is still off here, so the result shows that the band absorbs touches for a
  // control's disabled state and not merely because nothing was hit.
  EXPECT_EQ(band->hitTest({25, 50}, nullptr), nullptr);
  EXPECT_EQ(band->hitTest({150, 10}, nullptr), nullptr);
}

}  // namespace

namespace {

// The status label is shown as well, so the title has to be cut to the room left beside it. The
// button keeps its 263 points, and the snapshot makes the long text go through drawing.
TEST_F(ControlCenterTest, MegabyteTitleIsTruncatedNotFatal) {
  show();
  controlCenter_->setTitle(std::string(1 << 20, 'w'));
  controlCenter_->setPurchaseStatus(1);
  controlCenter_->layoutIfNeeded();
  EXPECT_EQ(controlCenter_->purchaseInformationButton()->frame().size.width, 263);
  EXPECT_TRUE(window_->snapshotImage());
}

}  // namespace

namespace {

// Keeps the new value of each change in order; it needs an observation registered with the option
// that supplies new values.
class ProgressObserver : public NSObject {
 public:
  std::vector<double> seen;
  void observeValueForKeyPath(const std::string&, NSObject*, const NSKeyValueChangeRecord& change, void*) override {
    seen.push_back(change.newValue.asDouble());
  }
};

// A drag must change progress in a way that key-value observers see, not only through the host's
// calls. The finger at 187.5 gives exactly 0.5.
TEST_F(ControlCenterTest, ObserversSeeTheKnobMove) {
  show();
  auto observer = std::make_shared<ProgressObserver>();
  controlCenter_->addObserver(observer.get(), "progress", NSKeyValueObservingOptionNew, nullptr);
  const CGPoint from = knobCentre();
  touch_->down({from});
  touch_->move({{187.5, from.y}});
  touch_->lift();
  ASSERT_FALSE(observer->seen.empty());
  EXPECT_EQ(observer->seen.back(), 0.5);
  // The observer was registered as a raw pointer and is a local that dies before the fixture's
  // control center, so it is removed first.
  controlCenter_->removeObserver(observer.get(), "progress");
}

// The formatter is changed to percent after it was handed over. A shared object would now print
// 25%, while the copy still prints 0.25.
TEST_F(ControlCenterTest, KnobTextComesFromACopyOfTheFormatter) {
  show();
  auto formatter = std::make_shared<NSNumberFormatter>();
  formatter->setNumberStyle(NSNumberFormatterDecimalStyle);
  formatter->setLocaleIdentifier("en_US");
  formatter->setMaximumFractionDigits(2);
  controlCenter_->setProgressFormatter(formatter);
  formatter->setNumberStyle(NSNumberFormatterPercentStyle);
  controlCenter_->setProgress(0.25f);
  EXPECT_EQ(controlCenter_->progressBarKnobLayer()->string(), "0.25");
}

}  // namespace

namespace {

// The reader screen holds its control center through the registry's interface
// and is its delegate through the one delegate class both libraries share.
TEST(LXReaderPagesRegistrationTest, TheReaderScreenMakesTheRealControlCenterAndItsHostIsCalled) {
  // This check needs a registry in which the real class is not yet registered, so it must come
  // before the call below.
  EXPECT_FALSE(std::dynamic_pointer_cast<LXReaderControlCenter>(
      LXReaderScreenNeighbours::makeControlCenter(CGRectMake(0, 0, 320, 480))));
  LXReaderPagesRegisterReaderScreenClasses();
  Ref<LXReaderControlCenterInterface> made = LXReaderScreenNeighbours::makeControlCenter(CGRectMake(0, 0, 320, 480));
  // Reset comes before the assertion, which leaves the test on failure and would skip any cleanup
  // after it. The control center already made stays in use.
  LXReaderScreenNeighbours::reset();
  auto real = std::dynamic_pointer_cast<LXReaderControlCenter>(made);
  ASSERT_TRUE(real);
  EXPECT_EQ(real->frame(), CGRectMake(0, 0, 320, 480));
  auto host = std::make_shared<RecordingHost>();
  made->setDelegate(host);
  // Goes through the interface alone, as the reader screen would, while `real` serves to look at
  // the concrete object behind it.
  made->setProgress(0.5f);
  EXPECT_FLOAT_EQ(made->progress(), 0.5f);
  EXPECT_EQ(made->indexForCurrentChapter(), kNone);
  EXPECT_EQ(real->delegate(), host);
}

}  // namespace
