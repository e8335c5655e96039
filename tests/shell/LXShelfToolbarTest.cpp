/*
 * Drives the shelf's top toolbar and its bottom editing toolbar inside a real window, with a clock
 * moved by hand. Tests set a status or a pair of counts, advance the clock past the animation
 * where there is one, lay out the window, and then read alphas, frames and enabled flags. Taps on
 * the bottom bar go through a touch driver, and a counting delegate records what reaches it. The
 * bottom bar's fixture builds on the top bar's, so both share one window and one clock. One test
 * stands apart from the fixtures, because it changes the class registry before it makes its
 * toolbars.
 */
#include "shell/shelf/LXShelfToolbar.h"

#include <gtest/gtest.h>

#include "app/LXNeighbours.h"
#include "platform/dispatch/ManualClock.h"
#include "platform/dispatch/PumpMain.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/uikit/UITouchDriver.h"
#include "platform/uikit/UIWindow.h"
#include "shell/shelf/LXShelfBottomToolbar.h"
#include "tests/support/ScopedLogCapture.h"
#include "tests/support/TempDir.h"
#include "ui/ZKKitInstall.h"

namespace {

// Puts a fresh toolbar in a key window for each test. Members are built in the order they are
// declared, so the home, the clock and the device profile are in place before the window and the
// toolbar, and outlive them.
class ShelfToolbarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ZKKitInstall();
    window->makeKeyAndVisible();
    toolbar->setFrame({0, 20, 375, 44});
    window->addSubview(toolbar);
    window->layoutIfNeeded();
  }
  void TearDown() override {
    toolbar->removeFromSuperview();
    // Work still queued on the main queue runs here, while the fixture's clock and window exist.
    pumpMainUntilIdle();
  }
  // Looks at the layers of the search bar and the two buttons, and counts any attached animation
  // as running. An animation on some other view of the toolbar would go unseen.
  bool animating() const {
    for (const Ref<UIView>& view : {Ref<UIView>(toolbar->searchBar()), Ref<UIView>(toolbar->modificationButton()),
                                    Ref<UIView>(toolbar->cancellationButton())})
      if (!view->layer()->animationKeys().empty()) return true;
    return false;
  }

  ScopedAppHome home;
  ScopedManualClock clock;
  ScopedDeviceProfile phone{"iphone-4.7"};
  Ref<UIWindow> window = UIWindow::create();
  Ref<LXShelfToolbar> toolbar = LXShelfToolbar::create();
};

TEST_F(ShelfToolbarTest, StatusesShowTheirButtonAndEndTheSearchBarThere) {
  struct Row {
    LXShelfToolbarStatus status;
    double searchAlpha, trashAlpha, cancelAlpha;
    bool searchTouchable;
  };
  // Normal comes last so that it is reached by a change from searching. Setting a status that
  // already holds does nothing, as the next test shows.
  const Row rows[] = {{LXShelfToolbarStatusEditing, 0, 0, 1, false},
                      {LXShelfToolbarStatusSearching, 1, 0, 1, true},
                      {LXShelfToolbarStatusNormal, 1, 1, 0, true}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.status);
    toolbar->setStatus(row.status, true);
    // The animations are over after 0.4 seconds of the manual clock, so the final values are read.
    clock.advance(0.4);
    pumpMainUntilIdle();
    window->layoutIfNeeded();
    EXPECT_EQ(toolbar->searchBar()->alpha(), row.searchAlpha);
    EXPECT_EQ(toolbar->modificationButton()->alpha(), row.trashAlpha);
    EXPECT_EQ(toolbar->cancellationButton()->alpha(), row.cancelAlpha);
    EXPECT_EQ(toolbar->searchBar()->isUserInteractionEnabled(), row.searchTouchable);
    const auto& end = row.status == LXShelfToolbarStatusNormal ? toolbar->modificationButton()
                                                                : toolbar->cancellationButton();
    // While editing the search bar is invisible, so where it ends does not matter.
    if (row.searchAlpha > 0) {
      EXPECT_EQ(CGRectGetMaxX(toolbar->searchBar()->frame()), CGRectGetMinX(end->frame()));
    }
  }
  EXPECT_EQ(toolbar->intrinsicContentSize().height, 44);
}

// The first change shows that animating() can see an animation at all; without that, the last
// check could pass for the wrong reason.
TEST_F(ShelfToolbarTest, TheSameStatusAgainStartsNoAnimation) {
  toolbar->setStatus(LXShelfToolbarStatusSearching, true);
  EXPECT_TRUE(animating());
  clock.advance(0.4);
  pumpMainUntilIdle();
  EXPECT_FALSE(animating());
  toolbar->setStatus(LXShelfToolbarStatusSearching, true);
  EXPECT_FALSE(animating());
}

TEST_F(ShelfToolbarTest, WhileEditingTapsOnTheEmptyBarReachTheViewsBehind) {
  toolbar->setStatus(LXShelfToolbarStatusEditing);
  window->layoutIfNeeded();
  // In the toolbar's own coordinates, at half of its 44 points of height.
  const CGPoint whereTheSearchBarWas = {60, 22};
  // A null result means the toolbar declines the touch, which lets the window go on to the views
  // behind it.
  EXPECT_EQ(toolbar->hitTest(whereTheSearchBarWas, nullptr), nullptr);
  const CGRect cancel = toolbar->cancellationButton()->frame();
  EXPECT_EQ(toolbar->hitTest({CGRectGetMidX(cancel), CGRectGetMidY(cancel)}, nullptr),
            toolbar->cancellationButton().get());
  toolbar->setStatus(LXShelfToolbarStatusNormal);
  window->layoutIfNeeded();
  // The same point hits something in normal mode, which shows that it was well chosen and that the
  // refusal came from editing.
  EXPECT_NE(toolbar->hitTest(whereTheSearchBarWas, nullptr), nullptr);
}

TEST_F(ShelfToolbarTest, TheButtonsCountTheirTitleInsets) {
  const Ref<_LXShelfToolbar_Button>& cancel = toolbar->cancellationButton();
  // The qualified call bypasses the button's own override and gives the plain size, which the
  // override widens by 5 points.
  const CGSize plain = cancel->UIButton::intrinsicContentSize();
  EXPECT_EQ(cancel->intrinsicContentSize().width, plain.width + 5);
  EXPECT_EQ(toolbar->searchBar()->searchField()->attributedPlaceholder()->string(), "Search books in shelf");
}

// The app's search bar comes from the store; a toolbar made before the store
// registered it still prompts for the shelf, and the app's log names the gap.
TEST(ShelfToolbarSearchBarTest, MadeByNameAndLoudWithoutTheStore) {
  ZKKitInstall();
  ScopedAppHome home;
  LXNeighbours::reset();
  LXNeighbours::setStandInsLoud(true);
  {
    ScopedLogCapture log;
    auto toolbar = LXShelfToolbar::create();
    EXPECT_EQ(toolbar->searchBar()->searchField()->attributedPlaceholder()->string(), "Search books in shelf");
    EXPECT_NE(log.text().find("Nothing registered the class \"LXSearchBar\""), std::string::npos) << log.text();
  }
  auto registered = UISearchBar::create();
  // The maker hands out this one instance on each call, which lets the test below compare by
  // identity.
  LXNeighbours::registerClass("LXSearchBar", [registered] { return registered; });
  {
    ScopedLogCapture log;
    EXPECT_EQ(LXShelfToolbar::create()->searchBar(), registered);
    EXPECT_EQ(log.text().find("LXSearchBar"), std::string::npos) << log.text();
  }
  // Registrations and the loud switch are set through static calls and outlive the test, so both
  // are put back for the tests that follow.
  LXNeighbours::setStandInsLoud(false);
  LXNeighbours::reset();
}

// --- The bottom toolbar ---------------------------------------------------------------------

class RecordingDelegate : public LXShelfBottomToolbarDelegate {
 public:
  void shelfBottomToolbarDidClickDeletionButton(LXShelfBottomToolbar&, UIButton&) override { ++deletions; }
  void shelfBottomToolbarDidToggleSelection(LXShelfBottomToolbar&) override { ++toggles; }
  int deletions = 0;
  int toggles = 0;
};

// Adds the bottom bar at the lower edge of the same window: 623 + 44 = 667 points, the height of
// this phone's screen.
class ShelfBottomToolbarTest : public ShelfToolbarTest {
 protected:
  void SetUp() override {
    // The base goes first, since it makes the window key and installs the kit.
    ShelfToolbarTest::SetUp();
    bottom->setFrame({0, 623, 375, 44});
    bottom->setDelegate(delegate);
    window->addSubview(bottom);
    window->layoutIfNeeded();
  }
  // Converts a point in the bar to window coordinates, which the touch driver works in, and then
  // lets the main queue run dry so that the delegate has been told.
  void tapAt(CGPoint pointInBar) {
    touches.tap(bottom->convertPointToView(pointInBar, nullptr));
    pumpMainUntilIdle();
  }

  Ref<LXShelfBottomToolbar> bottom = LXShelfBottomToolbar::create();
  Ref<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
  UITouchDriver touches{window, clock.clock()};
};

// The indicator is enabled when there are items and selected when all of them are. Zero of zero
// does not count as all, as the first row shows. The delete button depends on the selected count
// alone in these rows.
TEST_F(ShelfBottomToolbarTest, TheNumbersDriveIndicatorDeleteButtonAndSummary) {
  struct Row {
    uint64_t items, selected;
    bool indicatorEnabled, indicatorSelected, deleteEnabled;
    const char* summary;
  };
  const Row rows[] = {
      {0, 0, false, false, false, "0 selected"},
      {3, 0, true, false, false, "0 selected"},
      {3, 2, true, false, true, "2 selected"},
      {3, 3, true, true, true, "3 selected"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.summary);
    bottom->setNumberOfItems(row.items);
    bottom->setNumberOfSelectedItems(row.selected);
    EXPECT_EQ(bottom->selectionIndicator()->isEnabled(), row.indicatorEnabled);
    EXPECT_EQ(bottom->selectionIndicator()->isSelected(), row.indicatorSelected);
    EXPECT_EQ(bottom->deletionButton()->isEnabled(), row.deleteEnabled);
    EXPECT_EQ(bottom->summaryLabel()->text(), row.summary);
  }
  // The two calls below repeat the numbers of the last row. Changing that row means changing them
  // too, or the count will rise.
  const uint64_t updates = bottom->stateUpdateCount();
  bottom->setNumberOfItems(3);
  bottom->setNumberOfSelectedItems(3);
  EXPECT_EQ(bottom->stateUpdateCount(), updates) << "unchanged numbers change nothing";
}

// From the right edge inwards: the button ends at 375 - 10 = 365, starts at 365 - 90 = 275, and
// the summary ends at 265. The corner radius is half of the button's 30 points of height.
TEST_F(ShelfBottomToolbarTest, TheRowLaysOutTheIndicatorCaptionSummaryAndAPillShapedDeleteButton) {
  bottom->setNumberOfItems(3);
  window->layoutIfNeeded();
  const CGRect indicator = bottom->selectionIndicator()->frame();
  const CGRect button = bottom->deletionButton()->frame();
  EXPECT_EQ(indicator.origin.x, 10);
  EXPECT_EQ(CGRectGetMidY(indicator), 22);
  EXPECT_EQ(bottom->selectionIndicatorLabel()->frame().origin.x, CGRectGetMaxX(indicator) + 10);
  EXPECT_EQ(button.size, CGSizeMake(90, 30));
  EXPECT_EQ(CGRectGetMaxX(button), 365);
  EXPECT_EQ(CGRectGetMaxX(bottom->summaryLabel()->frame()), button.origin.x - 10);
  EXPECT_EQ(bottom->deletionButton()->layer()->cornerRadius(), 15);
}

// Each axis is treated alone. A side of 24 lacks 20 and gains 10 at both ends, giving 44. A side
// of 25 lacks 19, half of which is 9.5 and rounds up to 10, giving 45. A height of 16 gains 14 at
// both ends, so its top moves from 10 to -4. Sides of 44 or more stay as they are.
TEST_F(ShelfBottomToolbarTest, SmallTargetsGrowToFortyFourPointsByHalfTheShortfallRoundedUp) {
  struct Row {
    CGRect frame, grown;
  };
  const Row rows[] = {
      {{10, 10, 24, 24}, {0, 0, 44, 44}},
      {{10, 10, 25, 25}, {0, 0, 45, 45}},
      {{10, 10, 100, 16}, {10, -4, 100, 30 + 14}},
      {{10, 10, 44, 50}, {10, 10, 44, 50}},
  };
  for (const Row& row : rows) EXPECT_EQ(LXShelfBottomToolbar::hitRectForFrame(row.frame), row.grown);
}

TEST_F(ShelfBottomToolbarTest, TapsToggleOnlyOnTheIndicatorOrItsCaptionAndOnlyWhenThereAreBooks) {
  const CGRect indicator = bottom->selectionIndicator()->frame();
  // Nine points left of the indicator's frame, so a hit here is due to the enlarged target.
  const CGPoint beside = {indicator.origin.x - 9, CGRectGetMidY(indicator)};
  tapAt(beside);
  EXPECT_EQ(delegate->toggles, 0) << "no books, no toggle";
  bottom->setNumberOfItems(3);
  tapAt(beside);
  EXPECT_EQ(delegate->toggles, 1);
  const CGRect caption = bottom->selectionIndicatorLabel()->frame();
  tapAt({CGRectGetMidX(caption), CGRectGetMidY(caption)});
  EXPECT_EQ(delegate->toggles, 2);
  const CGRect summary = bottom->summaryLabel()->frame();
  tapAt({CGRectGetMaxX(summary) - 2, CGRectGetMidY(summary)});
  EXPECT_EQ(delegate->toggles, 2) << "the summary is no target";

  // The delete button is disabled until something is selected, so the tap needs a count first.
  bottom->setNumberOfSelectedItems(1);
  const CGRect button = bottom->deletionButton()->frame();
  tapAt({CGRectGetMidX(button), CGRectGetMidY(button)});
  EXPECT_EQ(delegate->deletions, 1);
  // A tap on the delete button must not count as a toggle as well.
  EXPECT_EQ(delegate->toggles, 2);
}

}  // namespace
