#include "store/categories/LXStoreCategoryListViewController.h"

#include <gtest/gtest.h>

#include "platform/dispatch/PumpMain.h"
#include "platform/foundation/DeviceProfile.h"
#include "tests/store/StorePublisher.h"
#include "tests/support/TempDir.h"
#include "web/base/LXScreenTitleBar.h"
#include "web/router/LXRouteScreens.h"

namespace {

class LXStoreCategoryListViewControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(publisher.start(), "");
    for (const auto& [name, initializer] :
         {std::pair<std::string, std::string>{"LXStoreWorksListViewController", "initWithParameters:"},
          {"LXStoreCategoryIndexViewController", "initWithCategoryID:"}}) {
      // The name is captured by copy because the initializer runs long after this loop and its
      // list are gone.
      LXRouteScreens::registerInitializer(name, initializer, [this, name](const Value& arguments) -> Ref<UIViewController> {
        made.push_back(name + " " + arguments.description());
        return std::make_shared<UIViewController>();
      });
    }
  }
  // The registered initializers hold a pointer to this fixture, so they must be dropped before it
  // is destroyed.
  void TearDown() override { LXRouteScreens::reset(); }

  ScopedAppHome home;
  SignedInPublisher publisher;
  std::vector<std::string> made;
};

TEST_F(LXStoreCategoryListViewControllerTest, AFormSheetOnTabletsOnly) {
  ScopedDeviceProfile pad("ipad");
  EXPECT_EQ(LXStoreCategoryListViewController::create()->modalPresentationStyle(), UIModalPresentationFormSheet);
  // The pad profile is still in scope here; the phone profile set later is the one that counts,
  // and the two are undone in reverse order.
  ScopedDeviceProfile phone("iphone-4.7");
  EXPECT_NE(LXStoreCategoryListViewController::create()->modalPresentationStyle(), UIModalPresentationFormSheet);
}

// A link's "theme" 1 opens the picker dark; any other value, or none, light.
TEST_F(LXStoreCategoryListViewControllerTest, ALinksThemeOneOpensThePickerDark) {
  // 18446744073709551617 is 2^64 + 1, which would wrap to 1 in 64 bits. It has to count as some
  // other value and give light.
  const std::pair<const char*, ZKThemeStyle> cases[] = {
      {"1", ZKThemeStyleDark}, {"2", ZKThemeStyleLight}, {"dark", ZKThemeStyleLight},
      {"18446744073709551617", ZKThemeStyleLight}, {nullptr, ZKThemeStyleLight}};
  for (const auto& [theme, expected] : cases) {
    SCOPED_TRACE(theme ? theme : "none");
    auto screen = LXStoreCategoryListViewController::create();
    // Starting dark proves that setParams sets light itself, even when the link carries no theme;
    // from a light start those cases would pass without any change.
    screen->setThemeStyle(ZKThemeStyleDark);
    auto params = LXRouteQueryDictionary::create();
    if (theme) params->addObject(Value(theme), "theme");
    screen->setParams(params);
    EXPECT_EQ(screen->themeStyle(), expected);
  }
}

TEST_F(LXStoreCategoryListViewControllerTest, TheSelectionLoadsTheViewAndPicksOpenTheirScreens) {
  ScopedDeviceProfile phone("iphone-4.7");
  auto screen = LXStoreCategoryListViewController::create();
  EXPECT_EQ(screen->selectedCategoryID(), LXStoreCategoryListView::kNoCategoryID);
  EXPECT_FALSE(screen->isViewLoaded());
  // Giving the screen a category loads its view at once, because the picker that holds the
  // selection is part of that view.
  screen->setSelectedCategoryID(21);
  EXPECT_TRUE(screen->isViewLoaded());
  EXPECT_EQ(screen->selectedCategoryID(), 21u);
  EXPECT_EQ(screen->titleBar()->titleLabel()->text(), "Categories");

  auto& picker = *screen->storeCategoryListView();
  ASSERT_TRUE(pumpMainUntil([] { return LXStoreCategoryListManager::sharedManager()->categories().has_value(); }));
  auto manager = LXStoreCategoryListManager::sharedManager();
  // The delegate method is called directly in place of a tap. Category 10 has an index and opens
  // the index screen by its id, while 22 opens a works list filtered by kind.
  screen->storeCategoryListView_didSelectCategory(picker, manager->categoryWithID(22));
  screen->storeCategoryListView_didSelectCategory(picker, manager->categoryWithID(10));
  EXPECT_EQ(made, (std::vector<std::string>{
                      R"(LXStoreWorksListViewController {"parameters":{"id":22,"type":"kind"}})",
                      R"(LXStoreCategoryIndexViewController {"categoryID":10})"}));
}

// A screen given its category before it is shown (as a landing page does)
// shows that category's row and its subcategories below the bar, not under it.
TEST_F(LXStoreCategoryListViewControllerTest, AGivenCategoryShowsBelowTheBar) {
  ScopedDeviceProfile phone("iphone-4.7");
  // The tree is in before the screen is made, as when the store's toolbar loaded it.
  LXStoreCategoryListViewController::create()->setSelectedCategoryID(10);
  ASSERT_TRUE(pumpMainUntil([] { return LXStoreCategoryListManager::sharedManager()->categories().has_value(); }));
  auto screen = LXStoreCategoryListViewController::create();
  screen->setSelectedCategoryID(10);
  // Forces a layout pass now, so the frames, insets and offsets read below are up to date.
  screen->view()->setNeedsLayout();
  screen->view()->layoutIfNeeded();
  const double barBottom = CGRectGetMaxY(screen->titleBar()->frame());
  ASSERT_GT(barBottom, 44);
  auto& picker = *screen->storeCategoryListView();
  // With a top inset equal to the bar's bottom edge, an offset of minus that value puts the first
  // row right below the bar. At offset 0 that row would start at the top of the list, under the
  // bar.
  for (const auto& list : {picker.collectionView(), picker.secondLevelCollectionView()}) {
    EXPECT_EQ(list->contentInset().top, barBottom);
    EXPECT_EQ(list->contentOffset().y, -barBottom);
  }
  ASSERT_EQ(picker.collectionView()->indexPathsForSelectedItems().size(), 1u);
  // Category 10 is the first root in the publisher's tree, so its row is item 0.
  EXPECT_EQ(picker.collectionView()->indexPathsForSelectedItems()[0].item, 0);
}

}  // namespace
