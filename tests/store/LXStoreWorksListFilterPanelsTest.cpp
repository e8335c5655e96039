// The sort panel of a works list's filter strip, and what the panels share.
#include "store/works_list/LXStoreWorksListFilterPanels.h"

#include <gtest/gtest.h>

#include "platform/dispatch/ManualClock.h"
#include "platform/dispatch/PumpMain.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/uikit/UITouchDriver.h"
#include "platform/uikit/UIViewController.h"
#include "platform/uikit/UIWindow.h"
#include "ui/ZKKitInstall.h"
#include "ui/look/ZKUIInterface.h"

namespace {

using SortPanel = _LXStoreWorksListFilterView_SortPanel;

// Keeps the panel's reports in the order they arrive, so a test sees a repeated or extra report as
// well as a wrong one.
struct PanelRecorder : NSObject, _LXStoreWorksListFilterView_PanelDelegate {
  void _storeWorksListFilterView_PanelDidCommit(_LXStoreWorksListFilterView_Panel&) override { calls.push_back("commit"); }
  void _storeWorksListFilterView_PanelDidCancel(_LXStoreWorksListFilterView_Panel&) override { calls.push_back("cancel"); }
  std::vector<std::string> calls;
};

class LXStoreWorksListFilterPanelsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ZKKitInstall();
    window->setRootViewController(std::make_shared<UIViewController>());
    window->makeKeyAndVisible();
    panel->setDelegate(recorder);
    const double height = panel->intrinsicContentSize().height;
    // The panel is laid out at its own natural height, so a height that is too small ends the
    // set-up here instead of showing up later as taps that miss.
    ASSERT_GT(height, 100);
    panel->setFrame(CGRectMake(0, 0, 375, height));
    window->rootViewController()->view()->addSubview(panel);
    window->layoutIfNeeded();
  }
  // Gives the middle of an item's button in window coordinates, which is what converting to a null
  // view means. The button must already be laid out in the window.
  CGPoint centreOfItem(uint64_t index) {
    const auto& button = panel->sortSelectableControl()->itemButtons().at(index);
    return button->convertPointToView(CGPointMake(CGRectGetMidX(button->bounds()), CGRectGetMidY(button->bounds())), nullptr);
  }

  // Members are created in the order they are declared, so the phone profile and the clock are in
  // force before the window and the panel are made.
  ScopedDeviceProfile phone{"iphone-4.7"};
  ScopedManualClock clock;
  Ref<UIWindow> window = UIWindow::create();
  Ref<SortPanel> panel = SortPanel::create();
  Ref<PanelRecorder> recorder = std::make_shared<PanelRecorder>();
};

TEST_F(LXStoreWorksListFilterPanelsTest, TheSortPanelListsTheFourOrdersMostPopularFirst) {
  const auto& items = panel->sortSelectableControl()->items();
  ASSERT_EQ(items.size(), 4u);
  EXPECT_EQ(items[3]->attributedTitle()->string(), "Price: high to low");
  EXPECT_EQ(panel->sortCriteria(), LXStoreWorksListSortCriteriaMostPopular);
  panel->setSortCriteria(LXStoreWorksListSortCriteriaLowestPrice);
  // The selected index equals the criteria value, here 2 for the lowest price, because the items
  // stand in numeric order.
  EXPECT_EQ(panel->sortSelectableControl()->indexesForSelectedItems(), (std::set<uint64_t>{2}));
  EXPECT_EQ(panel->sortCriteria(), LXStoreWorksListSortCriteriaLowestPrice);
  // An order without an item clears the choice, which then reads as most popular.
  panel->setSortCriteria(9);
  EXPECT_TRUE(panel->sortSelectableControl()->indexesForSelectedItems().empty());
  EXPECT_EQ(panel->sortCriteria(), LXStoreWorksListSortCriteriaMostPopular);
  // Setting the order from code, even to one without an item, reports nothing to the delegate; the
  // reports in the next test come from taps.
  EXPECT_TRUE(recorder->calls.empty());
}

// Tapping item 1 while the newest order is chosen changes nothing, so it is reported as a cancel.
// Item 3 is a new choice and is reported as a commit, with the panel already returning the new
// order.
TEST_F(LXStoreWorksListFilterPanelsTest, ANewOrderCommitsAndTheChosenOneCancels) {
  panel->setSortCriteria(LXStoreWorksListSortCriteriaNewest);
  UITouchDriver touches(window, clock.clock());
  touches.tap(centreOfItem(1));
  EXPECT_EQ(recorder->calls, (std::vector<std::string>{"cancel"}));
  EXPECT_EQ(panel->sortCriteria(), LXStoreWorksListSortCriteriaNewest);
  touches.tap(centreOfItem(3));
  EXPECT_EQ(recorder->calls, (std::vector<std::string>{"cancel", "commit"}));
  EXPECT_EQ(panel->sortCriteria(), LXStoreWorksListSortCriteriaHighestPrice);
}

TEST_F(LXStoreWorksListFilterPanelsTest, PanelsCastAShadowOfTheirBoundsInTheirTheme) {
  const CALayer& layer = *panel->layer();
  EXPECT_EQ(layer.shadowOpacity(), 1);
  EXPECT_EQ(layer.shadowOffset().height, 3);
  EXPECT_EQ(layer.shadowRadius(), 2);
  ASSERT_TRUE(layer.shadowPath());
  // A shadow path does not follow its layer by itself, so it has to match the bounds the panel has
  // after layout.
  EXPECT_EQ(layer.shadowPath()->boundingBox(), layer.bounds());
  EXPECT_TRUE(UIColorsEqual(panel->backgroundColor(), zk_whiteColor()));
  zk_setThemeStyle(*panel, ZKThemeStyleDark);
  EXPECT_TRUE(UIColorsEqual(panel->backgroundColor(), UIColor::colorWithRed(52 / 255.0, 53 / 255.0, 53 / 255.0, 1)));
  // The layer's shadow opacity is 1, so the alpha of the shadow colour alone sets how strong the
  // shadow looks.
  EXPECT_NEAR(layer.shadowColor().alpha, 0.2, 1e-9);
}

}  // namespace
