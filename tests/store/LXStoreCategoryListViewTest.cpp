/*
 * Checks the two-column category picker, with first-level categories on the left and the opened
 * one's subcategories on the right. Each test has its own list manager, and creating a view over
 * one without a tree starts the load. The helper loadedPicker waits for that load, drains the main
 * queue and lays the view out, so tests start from a settled picker. Taps are imitated by
 * selecting an item and then calling the view's delegate method, and results are read from
 * selected rows, cells, a recording delegate and a key-value observer.
 */
#include "store/categories/LXStoreCategoryListView.h"

#include <gtest/gtest.h>

#include "platform/dispatch/PumpMain.h"
#include "platform/dispatch/ThreadPool.h"
#include "platform/foundation/DeviceProfile.h"
#include "store/categories/LXStoreCategoryListCells.h"
#include "tests/support/ScopedMainBundleLanguage.h"
#include "tests/store/StorePublisher.h"
#include "tests/support/LoadCap.h"
#include "tests/support/TempDir.h"
#include "ui/controls/LXReaderActivityIndicatorView.h"
#include "ui/controls/LXScreenErrorView.h"
#include "ui/controls/ZKSeparatorView.h"

namespace {

// Picks are stored in the order they arrive, so a test can check both which categories were
// reported and that a tap reported nothing.
class StoreCategoryPicks : public LXStoreCategoryListViewDelegate {
 public:
  void storeCategoryListView_didSelectCategory(LXStoreCategoryListView&, const Ref<LXStoreCategory>& category) override {
    picked.push_back(category->categoryID());
  }
  std::vector<uint64_t> picked;
};

// Counts notifications for the selected id alone, so a change to another observed key would not
// blur the result.
class StoreCategoryIDObserver : public NSObject {
 public:
  void observeValueForKeyPath(const std::string& keyPath, NSObject*, const NSKeyValueChangeRecord&, void*) override {
    if (keyPath == "selectedCategoryID") ++changes;
  }
  int changes = 0;
};

class LXStoreCategoryListViewTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(publisher.start(), ""); }

  // A picker over the publisher's tree: first-level 10 (4 subcategories), 20
  // (3), 0 (none), 30 (4), 40 (none), 50 (3).
  Ref<LXStoreCategoryListView> loadedPicker(CGRect frame = CGRectMake(0, 0, 320, 480)) {
    auto view = LXStoreCategoryListView::create(frame, manager);
    // Read before the main queue is pumped, while the reply cannot have been handled there yet.
    EXPECT_TRUE(view->_showsActivityIndicatorView());
    EXPECT_TRUE(pumpMainUntil([&] { return manager->categories().has_value(); }));
    // The manager can have its tree before the view has taken it up; draining the queue lets the
    // view catch up before it is laid out.
    pumpMainUntilIdle();
    view->layoutIfNeeded();
    return view;
  }

  // Selecting an item from code does not call the delegate in UIKit, so a tap needs both steps:
  // the selection and then the delegate call.
  void tapFirstLevel(LXStoreCategoryListView& view, int64_t item) {
    NSIndexPath path = NSIndexPath::indexPathForItem(item, 0);
    view.collectionView()->selectItemAtIndexPath(path, false);
    view.didSelectItemAtIndexPath(*view.collectionView(), path);
  }
  void tapSecondLevel(LXStoreCategoryListView& view, int64_t item) {
    NSIndexPath path = NSIndexPath::indexPathForItem(item, 0);
    view.secondLevelCollectionView()->selectItemAtIndexPath(path, false);
    view.didSelectItemAtIndexPath(*view.secondLevelCollectionView(), path);
  }
  static int64_t selectedRow(LXStoreCategoryListView& view) {
    auto selected = view.collectionView()->indexPathsForSelectedItems();
    // -1 covers both no selection and more than one, so a row number also proves that a single row
    // is selected.
    return selected.size() == 1 ? selected[0].item : -1;
  }

  ScopedAppHome home;
  ScopedDeviceProfile phone{"iphone-4.7"};
  SignedInPublisher publisher;
  Ref<LXStoreCategoryListManager> manager = LXStoreCategoryListManager::init();
};

TEST_F(LXStoreCategoryListViewTest, SecondLevelCountsFollowTheOpenCategoryAndStyle) {
  auto view = loadedPicker();
  EXPECT_FALSE(view->_showsActivityIndicatorView());
  EXPECT_EQ(view->numberOfItemsInSection(*view->collectionView(), 0), 6);
  // The right column starts with a row for the whole category. Row 1 has 3 subcategories, so 1 + 3
  // = 4 items in the compact style, and style 0 adds a filler to even out its two-column grid,
  // making 5. With 4 subcategories the grid is even and both styles show 5; with none only the
  // first row remains.
  struct Case {
    int64_t row;
    int64_t screenCount;
    int64_t compactCount;
  } cases[] = {{2, 1, 1}, {1, 5, 4}, {0, 5, 5}};  // none, 3 and 4 subcategories
  for (const Case& c : cases) {
    tapFirstLevel(*view, c.row);
    // The style is set again in each round because the round before ended in the compact one.
    view->setStyle(0);
    EXPECT_EQ(view->numberOfItemsInSection(*view->secondLevelCollectionView(), 0), c.screenCount) << c.row;
    view->setStyle(1);
    EXPECT_EQ(view->numberOfItemsInSection(*view->secondLevelCollectionView(), 0), c.compactCount) << c.row;
  }
}

TEST_F(LXStoreCategoryListViewTest, OnlyTheExclusivesRowShowsTheBadge) {
  auto view = loadedPicker();
  for (int64_t row = 0; row < 6; ++row) {
    auto cell = std::dynamic_pointer_cast<_LXStoreCategoryListView_CollectionViewCell>(
        view->cellForItemAtIndexPath(*view->collectionView(), NSIndexPath::indexPathForItem(row, 0)));
    ASSERT_TRUE(cell);
    // Row 2 holds the category with id 0, the third root of the publisher's tree.
    EXPECT_EQ(cell->showsExclusiveBadge(), row == 2) << row;
  }
}

// On the 4.7-inch phone the category screen shows every name of the
// publisher's tree whole, the badged one and those of the two-column grid too.
TEST_F(LXStoreCategoryListViewTest, TheScreensNamesShowWholeOnThePhone) {
  auto view = loadedPicker(CGRectMake(0, 0, 375, 603));
  view->setStyle(0);
  view->layoutIfNeeded();
  // The two columns use different cell classes; a cell of neither class gives null and is passed
  // over by the check below.
  auto titleOf = [](const Ref<UICollectionViewCell>& cell) -> Ref<UILabel> {
    if (auto first = std::dynamic_pointer_cast<_LXStoreCategoryListView_CollectionViewCell>(cell))
      return first->titleLabel();
    if (auto second = std::dynamic_pointer_cast<_LXStoreCategoryListView_SecondLevelCollectionViewCell>(cell))
      return second->titleLabel();
    return nullptr;
  };
  auto expectWhole = [&](UICollectionView& collection) {
    collection.layoutIfNeeded();
    for (const Ref<UICollectionViewCell>& cell : collection.visibleCells()) {
      cell->layoutIfNeeded();
      Ref<UILabel> title = titleOf(cell);
      // The fixture's markup name stands for hostile text, not for a name to fit.
      if (!title || title->text().empty() || title->text().find('<') != std::string::npos) continue;
      // A name shows whole when its natural width fits its frame; the tiny allowance absorbs
      // floating-point rounding.
      EXPECT_LE(title->intrinsicContentSize().width, title->frame().size.width + 1e-9) << title->text();
    }
  };
  expectWhole(*view->collectionView());
  // Only visible cells are measured, so each first-level row is opened in turn to bring its
  // subcategories into view.
  for (int64_t row = 0; row < 6; ++row) {
    tapFirstLevel(*view, row);
    view->layoutIfNeeded();
    expectWhole(*view->secondLevelCollectionView());
  }
}

// The row for a whole first-level category names it in the app's language,
// apart from the text around it.
TEST_F(LXStoreCategoryListViewTest, TheWholeCategoryRowReadsInTheAppsLanguage) {
  // The language is chosen through the environment, which no other thread may
  // read while it changes: the sign-in's first sync ends first.
  ASSERT_TRUE(pumpMainUntil([] { return ThreadPool::shared().busyJobCount() == 0; }, kLoadCapSeconds));
  for (const auto& [locale, text] : {std::pair{"en_US.UTF-8", "All of Science"}, std::pair{"zh_CN.UTF-8", "全部 Science"}}) {
    ScopedMainBundleLanguage language(locale);
    // A new view is made in each round, under that round's language. In the second round the
    // manager already has its tree, so the wait below ends at once.
    auto view = LXStoreCategoryListView::create(CGRectMake(0, 0, 320, 480), manager);
    ASSERT_TRUE(pumpMainUntil([&] { return manager->categories().has_value(); }));
    pumpMainUntilIdle();
    view->layoutIfNeeded();
    // 33 lies under category 30, Science, so item 0 on the right is the row for the whole of
    // Science.
    view->setSelectedCategoryID(33);
    auto aggregate = std::dynamic_pointer_cast<_LXStoreCategoryListView_SecondLevelCollectionViewAggregateCell>(
        view->cellForItemAtIndexPath(*view->secondLevelCollectionView(), NSIndexPath::indexPathForItem(0, 0)));
    ASSERT_TRUE(aggregate);
    EXPECT_EQ(aggregate->titleLabel()->text(), text) << locale;
  }
}

TEST_F(LXStoreCategoryListViewTest, SelectionOpensTheFirstLevelOfAnyID) {
  auto view = loadedPicker();
  // No selection yet: the first row opens once the view has a size.
  EXPECT_EQ(selectedRow(*view), 0);
  view->setSelectedCategoryID(33);  // a subcategory of 30
  // The roots run 10, 20, 0, 30, so opening the parent of 33 selects row 3.
  EXPECT_EQ(selectedRow(*view), 3);
  auto aggregate = std::dynamic_pointer_cast<_LXStoreCategoryListView_SecondLevelCollectionViewAggregateCell>(
      view->cellForItemAtIndexPath(*view->secondLevelCollectionView(), NSIndexPath::indexPathForItem(0, 0)));
  ASSERT_TRUE(aggregate);
  EXPECT_NE(aggregate->titleLabel()->text().find("Science"), std::string::npos);
  // Item 0 is the whole-category row, so item 2 is the second subcategory and shows its name and
  // count.
  auto filler = std::dynamic_pointer_cast<_LXStoreCategoryListView_SecondLevelCollectionViewCell>(
      view->cellForItemAtIndexPath(*view->secondLevelCollectionView(), NSIndexPath::indexPathForItem(2, 0)));
  ASSERT_TRUE(filler);
  EXPECT_EQ(filler->titleLabel()->text(), "Biology");
  EXPECT_EQ(filler->amountLabel()->text(), "15");
  // An id that is not found falls back to the first row instead of leaving row 3 open.
  view->setSelectedCategoryID(999);  // not in the tree
  EXPECT_EQ(selectedRow(*view), 0);

  // A view without a size keeps the id and selects after its first sized layout.
  auto unsized = LXStoreCategoryListView::create(CGRectZero, manager);
  // The manager already has its tree, so the missing size is all that holds the selection back.
  // Once laid out, 52 opens its parent 50, the sixth root, at row 5.
  unsized->setSelectedCategoryID(52);
  EXPECT_EQ(selectedRow(*unsized), -1);
  unsized->setFrame(CGRectMake(0, 0, 320, 480));
  unsized->layoutIfNeeded();
  EXPECT_EQ(selectedRow(*unsized), 5);
}

TEST_F(LXStoreCategoryListViewTest, TapsOpenRowsAndPickCategories) {
  auto view = loadedPicker();
  auto picks = std::make_shared<StoreCategoryPicks>();
  view->setDelegate(picks);
  auto observer = std::make_shared<StoreCategoryIDObserver>();
  view->addObserver(observer.get(), "selectedCategoryID", NSKeyValueObservingOptions{}, nullptr);

  // Opening a first-level row changes the selected id and notifies observers, but is not yet a
  // pick, so the delegate hears nothing.
  tapFirstLevel(*view, 1);  // History: 3 subcategories and a filler
  EXPECT_EQ(view->selectedCategoryID(), 20u);
  EXPECT_EQ(observer->changes, 1);
  EXPECT_TRUE(picks->picked.empty());
  tapSecondLevel(*view, 0);
  tapSecondLevel(*view, 3);
  tapSecondLevel(*view, 4);  // the filler
  // Item 0 picks the whole category, 20, and item 3 its third subcategory, 23. Item 4 is the
  // filler and reports nothing.
  EXPECT_EQ(picks->picked, (std::vector<uint64_t>{20, 23}));
  EXPECT_EQ(view->selectedCategoryID(), 20u);
  // Picks on the right leave no row selected there, and the selected id stays that of the open
  // first-level category.
  EXPECT_TRUE(view->secondLevelCollectionView()->indexPathsForSelectedItems().empty());
  // The observer was registered by plain pointer and, declared after the view, is destroyed before
  // it, so it is removed while both exist.
  view->removeObserver(observer.get(), "selectedCategoryID");
}

TEST_F(LXStoreCategoryListViewTest, FailuresShowTheErrorViewOnlyWhileLoading) {
  auto view = loadedPicker();
  // This failure hits a picker that already shows a tree, which must stay visible with no error
  // over it.
  publisher.server->scriptReply(scriptedGET("works/kinds", 500, "{}"));
  bool answered = false;
  manager->updateCategoriesWithCompletionHandler([&](const auto&) { answered = true; });
  ASSERT_TRUE(pumpMainUntil([&] { return answered; }));
  pumpMainUntilIdle();
  EXPECT_FALSE(view->_showsErrorView());
  EXPECT_DOUBLE_EQ(view->collectionView()->alpha(), 1);

  // A picker that loads and fails shows the error view.
  auto fresh = LXStoreCategoryListManager::init();
  // Scripted before the view is created, because creating it over a manager without a tree sends
  // the request.
  publisher.server->scriptReply(scriptedGET("works/kinds", 500, "{}"));
  auto failing = LXStoreCategoryListView::create(CGRectMake(0, 0, 320, 480), fresh);
  ASSERT_TRUE(pumpMainUntil([&] { return failing->_showsErrorView(); }));
  EXPECT_FALSE(failing->_showsActivityIndicatorView());
  // The list is faded out completely, so the error view does not share the space with empty
  // columns.
  EXPECT_DOUBLE_EQ(failing->collectionView()->alpha(), 0);
}

// Of 400 points the left column takes 120, three tenths, and 160, four tenths, in the compact
// style, which also hides the right separator. The second layout pass is needed before the new
// width can be read.
TEST_F(LXStoreCategoryListViewTest, TheCompactStyleWidensTheLeftColumn) {
  auto view = loadedPicker(CGRectMake(0, 0, 400, 480));
  EXPECT_DOUBLE_EQ(view->collectionView()->frame().size.width, 120);
  EXPECT_FALSE(view->rightSeparatorView()->isHidden());
  view->setStyle(1);
  view->layoutIfNeeded();
  EXPECT_DOUBLE_EQ(view->collectionView()->frame().size.width, 160);
  EXPECT_TRUE(view->rightSeparatorView()->isHidden());
}

}  // namespace
