// A works list's filter strip with its panels: opening, replacing, committing
// and cancelling, and the filter panel's choices and summary.
#include "store/works_list/LXStoreWorksListFilterView.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/dispatch/ManualClock.h"
#include "platform/dispatch/PumpMain.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/uikit/UITouchDriver.h"
#include "platform/uikit/UIViewController.h"
#include "platform/uikit/UIWindow.h"
#include "tests/store/StorePublisher.h"
#include "tests/support/TempDir.h"
#include "ui/ZKKitInstall.h"

namespace {

// Shows a works list's filter strip in a window and drives it with simulated touches under a
// manual clock. A test taps a toolbar button, calls settle() so that animations and queued
// main-thread work finish, fetches the open panel with current() and then acts on that panel. The
// recorder keeps the delegate's calls as short words in order of arrival, so a test can compare
// the whole sequence or count the updates. The category tests add a local publisher, and the last
// test builds its own window for each device.
struct FilterRecorder : NSObject, LXStoreWorksListFilterViewDelegate {
  void storeWorksListFilterViewWillShowPanel(LXStoreWorksListFilterView& view) override { note("will-show", view); }
  void storeWorksListFilterViewDidShowPanel(LXStoreWorksListFilterView& view) override { note("did-show", view); }
  void storeWorksListFilterViewWillHidePanel(LXStoreWorksListFilterView& view) override { note("will-hide", view); }
  void storeWorksListFilterViewDidHidePanel(LXStoreWorksListFilterView& view) override { note("did-hide", view); }
  void storeWorksListFilterViewDidUpdateCriteria(LXStoreWorksListFilterView& view) override { note("update", view); }
  void note(const std::string& what, LXStoreWorksListFilterView&) { calls.push_back(what); }
  std::vector<std::string> calls;
};

// The works count is fixed at 3 because the tests tell categories apart by ID and name alone.
Ref<LXStoreCategory> category(uint64_t id, const std::string& name) {
  return LXStoreCategory::initWithDictionaryRepresentation(
      Value::dictionary({{"id", Value(id)}, {"name", name}, {"works_count", 3}}));
}

class LXStoreWorksListFilterViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ZKKitInstall();
    window->setRootViewController(std::make_shared<UIViewController>());
    window->makeKeyAndVisible();
    UIView& root = *window->rootViewController()->view();
    page->setFrame(root.bounds());
    // The page goes in before the strip and so lies beneath it: a hit test that returns the page
    // proves the strip let the touch through.
    root.addSubview(page);
    // The strip starts 64 points down the window, so window y 80 is y 16 in the strip, within its
    // 42-point toolbar, while window y 300 is y 236, well below it.
    filterView->setFrame(CGRectMake(0, 64, root.bounds().size.width, root.bounds().size.height - 64));
    root.addSubview(filterView);
    filterView->setDelegate(recorder);
    window->layoutIfNeeded();
  }
  CGPoint centreOf(const UIView& view) {
    // A null target view converts to window coordinates, which is what the touch driver's taps are
    // given.
    return view.convertPointToView(CGPointMake(CGRectGetMidX(view.bounds()), CGRectGetMidY(view.bounds())), nullptr);
  }
  void tap(const UIView& view) { touches.tap(centreOf(view)); }
  // Moves the clock 0.6 seconds in three steps and drains the main queue after each, so work
  // queued by a finished animation can start the next one within the same call. A longer animation
  // would need a second settle().
  void settle() {
    for (int i = 0; i < 3; ++i) {
      clock.advance(0.2);
      pumpMainUntilIdle();
    }
    window->layoutIfNeeded();
  }
  // Counts the panels among the strip's direct subviews, so it includes one that is still leaving,
  // which currentPanel() cannot show since it returns a single panel.
  size_t panelsOnScreen() {
    size_t count = 0;
    for (const auto& view : filterView->subviews())
      if (std::dynamic_pointer_cast<_LXStoreWorksListFilterView_Panel>(view)) ++count;
    return count;
  }
  // Null when no panel is open and also when the open one is of another type, so asserting the
  // result checks both.
  template <class Panel>
  Ref<Panel> current() {
    return std::dynamic_pointer_cast<Panel>(filterView->currentPanel());
  }

  // Members are built in the order declared: the profile comes before the window, and the touch
  // driver needs the window and the clock above it. Keep that order when adding one.
  ScopedDeviceProfile phone{"iphone-4.7"};
  ScopedManualClock clock;
  Ref<UIWindow> window = UIWindow::create();
  UITouchDriver touches{window, clock.clock()};
  Ref<UIView> page = UIView::create();
  Ref<LXStoreWorksListFilterView> filterView =
      LXStoreWorksListFilterView::create(CGRectZero, LXStoreCategoryListManager::init());
  Ref<FilterRecorder> recorder = std::make_shared<FilterRecorder>();
};

TEST_F(LXStoreWorksListFilterViewTest, ClosedOnlyTheToolbarTakesTouches) {
  EXPECT_EQ(filterView->contentLayoutRect(), CGRectMake(0, 0, 375, 42));
  EXPECT_EQ(window->hitTest(CGPointMake(100, 300), nullptr), page.get());
  EXPECT_NE(window->hitTest(CGPointMake(100, 80), nullptr), page.get());
  EXPECT_EQ(filterView->toolbar()->categoryButton()->title(), "Category");
  EXPECT_EQ(filterView->toolbar()->filterButton()->title(), "Filter");
  // Unlike the other two buttons, this one names the order in force even before a choice is made.
  EXPECT_EQ(filterView->toolbar()->sortButton()->title(), "Most popular");
}

TEST_F(LXStoreWorksListFilterViewTest, TheSortPanelOpensCommitsAndCloses) {
  tap(*filterView->toolbar()->sortButton());
  settle();
  auto panel = current<_LXStoreWorksListFilterView_SortPanel>();
  ASSERT_TRUE(panel);
  EXPECT_EQ(recorder->calls, (std::vector<std::string>{"will-show", "did-show"}));
  EXPECT_EQ(filterView->backgroundView()->alpha(), 1);
  // In the strip's coordinates, directly under the 42-point toolbar.
  EXPECT_EQ(panel->frame().origin.y, 42);
  EXPECT_TRUE(filterView->toolbar()->sortButton()->isSelected());
  EXPECT_TRUE(filterView->toolbar()->categoryButton()->isDimmed());
  // The dimming now takes a tap below the panel.
  EXPECT_NE(window->hitTest(CGPointMake(100, 600), nullptr), page.get());

  // The chosen order cancels.
  tap(*panel->sortSelectableControl()->itemButtons()[0]);
  settle();
  EXPECT_FALSE(filterView->currentPanel());
  EXPECT_EQ(panelsOnScreen(), 0u);
  EXPECT_EQ(filterView->backgroundView()->alpha(), 0);
  EXPECT_FALSE(filterView->toolbar()->categoryButton()->isDimmed());

  // Drops the calls of the cancelled round so that the list compared below holds the second
  // opening alone.
  recorder->calls.clear();
  tap(*filterView->toolbar()->sortButton());
  settle();
  // Fetched again because the panel held from the first opening has left the strip.
  panel = current<_LXStoreWorksListFilterView_SortPanel>();
  ASSERT_TRUE(panel);
  tap(*panel->sortSelectableControl()->itemButtons()[1]);
  settle();
  // The update arrives before will-hide, so the delegate hears of the new order before the panel
  // begins to close.
  EXPECT_EQ(recorder->calls,
            (std::vector<std::string>{"will-show", "did-show", "update", "will-hide", "did-hide"}));
  EXPECT_EQ(filterView->sortCriteria(), LXStoreWorksListSortCriteriaNewest);
  EXPECT_EQ(filterView->toolbar()->sortButton()->title(), "Newest");
}

TEST_F(LXStoreWorksListFilterViewTest, ATapOnTheSelectedButtonOrTheDimmingCloses) {
  tap(*filterView->toolbar()->sortButton());
  settle();
  tap(*filterView->toolbar()->sortButton());
  settle();
  EXPECT_FALSE(filterView->currentPanel());
  tap(*filterView->toolbar()->filterButton());
  settle();
  ASSERT_TRUE(current<_LXStoreWorksListFilterView_FilterPanel>());
  // The filter panel fills the area; the dimming is reached through a panel-less tap.
  filterView->_storeWorksListFilterView_PanelDidCancel(*filterView->currentPanel());
  settle();
  EXPECT_FALSE(filterView->currentPanel());
  // Two full rounds of four calls, with no update among them: neither way of closing commits
  // anything.
  EXPECT_EQ(recorder->calls, (std::vector<std::string>{"will-show", "did-show", "will-hide", "did-hide", "will-show",
                                                       "did-show", "will-hide", "did-hide"}));
}

// The category panel's picker loads the tree from the test's own server.
class LXStoreWorksListFilterViewCategoryTest : public LXStoreWorksListFilterViewTest {
 protected:
  // The server must be running before a category panel can ask for its tree. If it fails to start,
  // the assertion leaves SetUp before the window is filled.
  void SetUp() override {
    ASSERT_EQ(publisher.start(), "");
    LXStoreWorksListFilterViewTest::SetUp();
  }
  ScopedAppHome home;
  SignedInPublisher publisher;
};

TEST_F(LXStoreWorksListFilterViewCategoryTest, AnotherButtonReplacesTheOpenPanelAndTapsWaitForTheOpening) {
  tap(*filterView->toolbar()->sortButton());
  settle();
  recorder->calls.clear();
  // There is no settle() after this tap, so the sort panel is still leaving while the category
  // panel comes in.
  tap(*filterView->toolbar()->categoryButton());
  // While the category panel opens, another button does nothing.
  filterView->_didClickFilterButton(nullptr);
  // The outgoing sort panel and the incoming category panel; a third would mean the filter button
  // had got through.
  EXPECT_EQ(panelsOnScreen(), 2u);
  settle();
  EXPECT_TRUE(current<_LXStoreWorksListFilterView_CategoryPanel>());
  EXPECT_EQ(panelsOnScreen(), 1u);
  // The calls of the two panels interleave: the new one announces itself first, then the old one
  // goes through both of its hide calls, and did-show comes last. A delegate cannot assume that a
  // hide ends before the next show begins.
  EXPECT_EQ(recorder->calls, (std::vector<std::string>{"will-show", "will-hide", "did-hide", "did-show"}));
  EXPECT_TRUE(filterView->toolbar()->categoryButton()->isSelected());
  EXPECT_FALSE(filterView->toolbar()->sortButton()->isSelected());
  EXPECT_TRUE(filterView->toolbar()->sortButton()->isDimmed());
  EXPECT_EQ(filterView->backgroundView()->alpha(), 1);
}

TEST_F(LXStoreWorksListFilterViewCategoryTest, ACategoryOfTheSameIDCommitsNothing) {
  auto stored = category(7, "Novels");
  filterView->setCategory(stored);
  EXPECT_EQ(filterView->toolbar()->categoryButton()->title(), "Novels");
  // Setting the category from code changes the button's title but is not reported as an update.
  EXPECT_TRUE(recorder->calls.empty());
  tap(*filterView->toolbar()->categoryButton());
  settle();
  auto panel = current<_LXStoreWorksListFilterView_CategoryPanel>();
  ASSERT_TRUE(panel);
  EXPECT_EQ(panel->storeCategoryListView()->selectedCategoryID(), 7u);
  // Calls the picker's delegate method directly instead of tapping a row, so the choice does not
  // depend on which categories the tree holds.
  panel->storeCategoryListView_didSelectCategory(*panel->storeCategoryListView(), category(7, "Novels again"));
  settle();
  // Compares the references: the strip kept its own object and did not take the new one with the
  // same ID and another name.
  EXPECT_EQ(filterView->category(), stored);
  // This also shows that the choice closed the panel, since a tap on the button of an open panel
  // would close it and leave current() null.
  tap(*filterView->toolbar()->categoryButton());
  settle();
  panel = current<_LXStoreWorksListFilterView_CategoryPanel>();
  ASSERT_TRUE(panel);
  panel->storeCategoryListView_didSelectCategory(*panel->storeCategoryListView(), category(8, "Poetry"));
  settle();
  EXPECT_EQ(filterView->category()->categoryID(), 8u);
  EXPECT_EQ(filterView->toolbar()->categoryButton()->title(), "Poetry");
  // Only the change from 7 to 8 counts.
  EXPECT_EQ(std::count(recorder->calls.begin(), recorder->calls.end(), "update"), 1);
}

TEST_F(LXStoreWorksListFilterViewTest, TheFilterPanelGathersTwoChoicesUntilTheCommit) {
  filterView->setPromotionOnly(true);
  filterView->setPriceFilterCriteria(LXStoreWorksListPriceFilterCriteria500To999);
  // The number counts the choices in force: one for the promotion, one for the price range.
  EXPECT_EQ(filterView->toolbar()->filterButton()->titleLabel()->text(), "Filter 2");
  tap(*filterView->toolbar()->filterButton());
  settle();
  auto panel = current<_LXStoreWorksListFilterView_FilterPanel>();
  ASSERT_TRUE(panel);
  EXPECT_TRUE(panel->isPromotionOnly());
  EXPECT_EQ(panel->priceFilterCriteria(), LXStoreWorksListPriceFilterCriteria500To999);
  std::string summary = panel->summaryLabel()->text();
  EXPECT_NE(summary.find("On sale · "), std::string::npos) << summary;
  // The bounds 500 and 999 are shown divided by 100, as 5 and 9.99. Searching for a part of the
  // text leaves whatever surrounds the numbers open.
  EXPECT_NE(summary.find("5–9.99"), std::string::npos) << summary;
  EXPECT_EQ(panel->summaryLabel()->alpha(), 1);

  // Tapping the chosen range takes it back; the summary keeps the promotion.
  tap(*panel->priceSelectableControl()->itemButtons()[3]);
  settle();
  EXPECT_EQ(panel->priceFilterCriteria(), LXStoreWorksListPriceFilterCriteriaNone);
  EXPECT_EQ(panel->summaryLabel()->text(), "On sale");
  // The panel holds its choices to itself until the commit, and the two setters called on the
  // strip at the start reported nothing either.
  EXPECT_EQ(std::count(recorder->calls.begin(), recorder->calls.end(), "update"), 0);
  tap(*panel->commitButton());
  settle();
  EXPECT_EQ(filterView->priceFilterCriteria(), LXStoreWorksListPriceFilterCriteriaNone);
  EXPECT_TRUE(filterView->isPromotionOnly());
  EXPECT_EQ(filterView->toolbar()->filterButton()->titleLabel()->text(), "Filter 1");
  EXPECT_EQ(std::count(recorder->calls.begin(), recorder->calls.end(), "update"), 1);

  // An unchanged commit reports nothing.
  tap(*filterView->toolbar()->filterButton());
  settle();
  panel = current<_LXStoreWorksListFilterView_FilterPanel>();
  ASSERT_TRUE(panel);
  tap(*panel->commitButton());
  settle();
  EXPECT_FALSE(filterView->currentPanel());
  // The recorder is not cleared in this test, so the count is still the 1 from the first commit.
  EXPECT_EQ(std::count(recorder->calls.begin(), recorder->calls.end(), "update"), 1);
}

// The panel stands alone here, without a strip around it, so these checks concern only its own
// state and layout.
TEST_F(LXStoreWorksListFilterViewTest, ResetClearsBothChoicesAndTheSummaryFades) {
  auto panel = _LXStoreWorksListFilterView_FilterPanel::create();
  panel->setFrame(CGRectMake(0, 0, 375, 500));
  window->rootViewController()->view()->addSubview(panel);
  panel->setPromotionOnly(true);
  panel->setPriceFilterCriteria(LXStoreWorksListPriceFilterCriteria2000AndAbove);
  window->layoutIfNeeded();
  EXPECT_EQ(panel->summaryLabel()->alpha(), 1);
  // The price choices must end above the summary, and the commit button must reach the bottom of
  // the 500-point panel.
  EXPECT_LE(CGRectGetMaxY(panel->priceSelectableControl()->frame()), panel->summaryLabel()->frame().origin.y);
  EXPECT_EQ(CGRectGetMaxY(panel->commitButton()->frame()), 500);
  tap(*panel->resetButton());
  settle();
  EXPECT_FALSE(panel->isPromotionOnly());
  EXPECT_EQ(panel->priceFilterCriteria(), LXStoreWorksListPriceFilterCriteriaNone);
  // Read after settle() because the summary fades out over time.
  EXPECT_EQ(panel->summaryLabel()->alpha(), 0);
  EXPECT_EQ(panel->summaryLabel()->text(), "");
  // A range without an item clears the choice.
  panel->setPriceFilterCriteria(9);
  EXPECT_EQ(panel->priceFilterCriteria(), LXStoreWorksListPriceFilterCriteriaNone);
}

}  // namespace

// Every price and promotion name shows whole in its pill, on the narrowest
// phone with the wide column's metrics and on the tablet, selected or not.
TEST(LXStoreWorksListFilterPanel, EveryChoiceShowsItsNameWhole) {
  // The fixture is tied to one phone, so this test does without it and creates the window and
  // views anew under each profile.
  for (const char* device : {"iphone-4.7", "iphone-4", "ipad"}) {
    SCOPED_TRACE(device);
    ScopedDeviceProfile profile{device};
    ZKKitInstall();
    Ref<UIWindow> window = UIWindow::create();
    window->setRootViewController(std::make_shared<UIViewController>());
    window->makeKeyAndVisible();
    UIView& root = *window->rootViewController()->view();
    auto panel = _LXStoreWorksListFilterView_FilterPanel::create();
    panel->setFrame(root.bounds());
    root.addSubview(panel);
    // One promotion and one price are chosen so that the same pass measures selected and
    // unselected pills.
    panel->setPromotionOnly(true);
    panel->setPriceFilterCriteria(LXStoreWorksListPriceFilterCriteria2000AndAbove);
    window->layoutIfNeeded();
    for (const auto& control : {panel->promotionSelectableControl(), panel->priceSelectableControl()}) {
      for (const auto& button : control->itemButtons()) {
        button->layoutIfNeeded();
        const Ref<UILabel>& title = button->titleLabel();
        // An empty title would pass the width check below without proving anything.
        ASSERT_FALSE(title->text().empty());
        // The title needs at least its natural width or it would be cut short; the tiny allowance
        // absorbs floating-point rounding.
        EXPECT_LE(title->intrinsicContentSize().width, title->frame().size.width + 1e-9) << title->text();
      }
    }
  }
}
