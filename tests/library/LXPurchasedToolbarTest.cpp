/*
 * Puts the purchased toolbar in a window on a 4.7-inch phone profile and checks which controls
 * show, where they sit and which touches they take in each status and mode. Animations run on a
 * manual clock: a test changes the status or mode, calls settle() to run the animation out and lay
 * out again, then reads alphas, frames and constraints.
 */
#include "library/LXPurchasedToolbar.h"

#include <gtest/gtest.h>

#include "platform/dispatch/ManualClock.h"
#include "platform/dispatch/PumpMain.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/uikit/UIWindow.h"
#include "tests/support/TempDir.h"
#include "ui/ZKKitInstall.h"

namespace {

class LXPurchasedToolbarTest : public ::testing::Test {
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
    pumpMainUntilIdle();
  }
  void settle() {
    // The clock moves only when told to, so 0.4 s has to cover the toolbar's animations. A longer
    // one would leave animating() true after settle().
    clock.advance(0.4);
    pumpMainUntilIdle();
    window->layoutIfNeeded();
  }
  // Looks only at the controls' own layers. An animation on the toolbar itself or inside a control
  // goes unseen.
  bool animating() const {
    for (const Ref<UIView>& view : controls())
      if (!view->layer()->animationKeys().empty()) return true;
    return false;
  }
  // This order gives the digits of shown() their meaning, so a change here changes the strings in
  // the tests too.
  std::vector<Ref<UIView>> controls() const {
    return {toolbar->backButton(),      toolbar->searchBar(),     toolbar->coverModeButton(),
            toolbar->listModeButton(),  toolbar->separatorView(), toolbar->modificationButton(),
            toolbar->cancellationButton()};
  }
  // Which controls show, in the order of controls().
  std::string shown() const {
    std::string out;
    // Visibility is read from alpha, not from isHidden(). "1101110" means that the cover and
    // cancel buttons are out.
    for (const Ref<UIView>& view : controls()) out += view->alpha() > 0 ? '1' : '0';
    return out;
  }
  // The search field's constraints among the active ones of its container.
  int searchBarEdgeConstraints(NSLayoutAttribute attribute) const {
    // Counts a constraint only when the search field is its first item. One written the other way
    // round would be missed.
    int count = 0;
    for (const auto& constraint : toolbar->searchBar()->superview()->constraints())
      if (constraint->isActive() && constraint->firstItem().view() == toolbar->searchBar() &&
          constraint->firstAttribute() == attribute)
        ++count;
    return count;
  }

  // Members are built in this order and destroyed in reverse, so the window and toolbar are
  // created under the clock and phone profile and go before them.
  ScopedAppHome home;
  ScopedManualClock clock;
  ScopedDeviceProfile phone{"iphone-4.7"};
  Ref<UIWindow> window = UIWindow::create();
  Ref<LXPurchasedToolbar> toolbar = LXPurchasedToolbar::create();
};

TEST_F(LXPurchasedToolbarTest, EachStatusAndModeShowsItsControls) {
  //                      back search cover list sep download cancel
  EXPECT_EQ(shown(), "1101110");
  // The rows run in turn on one toolbar, so each also tests the change from the row before. From
  // {2, 1} to {2, 0} nothing visible changes, but {0, 0} then offers the list button: the mode is
  // kept while its buttons are out of sight.
  struct Row {
    uint64_t status;
    uint64_t mode;
    const char* shown;
    bool searchTouchable;
  } rows[] = {
      {0, 1, "1110110", true},  // list mode offers the covers
      {1, 1, "0000001", false},
      {0, 1, "1110110", true},
      {2, 1, "0100001", true},
      {2, 0, "0100001", true},
      {0, 0, "1101110", true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.status) + "/" + std::to_string(row.mode));
    toolbar->setStatus(row.status, true);
    toolbar->setMode(row.mode, true);
    settle();
    EXPECT_EQ(shown(), row.shown);
    EXPECT_EQ(toolbar->searchBar()->isUserInteractionEnabled(), row.searchTouchable);
  }
}

TEST_F(LXPurchasedToolbarTest, TheSearchFieldRunsBetweenItsNeighboursOfTheStatus) {
  const double pageInset = 15;  // a 4.7-inch phone
  CGRect search = toolbar->searchBar()->frame();
  EXPECT_EQ(search.origin.x, CGRectGetMaxX(toolbar->backButton()->frame()));
  EXPECT_EQ(CGRectGetMaxX(search), CGRectGetMinX(toolbar->coverModeButton()->frame()));
  EXPECT_EQ(toolbar->listModeButton()->center().x, toolbar->coverModeButton()->center().x);
  EXPECT_EQ(toolbar->separatorView()->frame().origin.x, CGRectGetMaxX(toolbar->coverModeButton()->frame()));
  EXPECT_EQ(toolbar->separatorView()->frame().size.height, 22);
  EXPECT_EQ(CGRectGetMaxX(toolbar->modificationButton()->frame()), 375);
  toolbar->setStatus(LXPurchasedToolbarStatusSearching);
  window->layoutIfNeeded();
  search = toolbar->searchBar()->frame();
  EXPECT_EQ(search.origin.x, pageInset);
  EXPECT_EQ(CGRectGetMaxX(search), CGRectGetMinX(toolbar->cancellationButton()->frame()));
}

TEST_F(LXPurchasedToolbarTest, EveryStatusChangeKeepsOneConstraintPerEdge) {
  // Coming back to 0 after each other status catches a change that adds its edge constraint
  // without dropping the old one, which would count 2.
  for (uint64_t status : {0, 2, 0, 1, 0}) {
    toolbar->setStatus(status, true);
    settle();
    EXPECT_EQ(searchBarEdgeConstraints(NSLayoutAttributeLeading), 1) << status;
    EXPECT_EQ(searchBarEdgeConstraints(NSLayoutAttributeTrailing), 1) << status;
  }
}

TEST_F(LXPurchasedToolbarTest, TheSameValueAgainStartsNoAnimation) {
  toolbar->setStatus(LXPurchasedToolbarStatusSearching, true);
  EXPECT_TRUE(animating());
  settle();
  EXPECT_FALSE(animating());
  toolbar->setStatus(LXPurchasedToolbarStatusSearching, true);
  // The mode was never changed, so 0 is its current value and this call has nothing to animate.
  toolbar->setMode(0, true);
  EXPECT_FALSE(animating());
  toolbar->setStatus(LXPurchasedToolbarStatusNormal, false);
  EXPECT_FALSE(animating());
}

TEST_F(LXPurchasedToolbarTest, ItIsFortyFourPointsTallAndPassesTouchesOnItsEmptyArea) {
  EXPECT_EQ(toolbar->sizeThatFits({320, 500}).width, 320);
  EXPECT_EQ(toolbar->sizeThatFits({320, 500}).height, 44);
  EXPECT_EQ(toolbar->intrinsicContentSize().height, 44);
  toolbar->sizeToFit();
  EXPECT_EQ(toolbar->frame().size.height, 44);
  EXPECT_EQ(toolbar->contentSize().width, 375);
  CGRect back = toolbar->backButton()->frame();
  EXPECT_EQ(toolbar->hitTest({CGRectGetMidX(back), CGRectGetMidY(back)}, nullptr), toolbar->backButton().get());
  toolbar->setStatus(LXPurchasedToolbarStatusEditing);
  window->layoutIfNeeded();
  CGRect search = toolbar->searchBar()->frame();
  // While editing, the field takes no touch and the toolbar does not answer in its place, so the
  // hit test ends in null.
  EXPECT_EQ(toolbar->hitTest({CGRectGetMidX(search), CGRectGetMidY(search)}, nullptr), nullptr);
}

}  // namespace
