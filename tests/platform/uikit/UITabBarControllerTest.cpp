/*
 * Runs a tab bar controller with four tabs in a phone-sized window and checks selection, badges,
 * replacing the tabs and the lookup from a nested controller. Tab controllers write their
 * appearances to one shared log, and the delegate notes the selections it is told of, so what
 * moved on screen and what was reported are checked apart. Work queued on the main queue is pumped
 * before most checks.
 */
#include "platform/uikit/UITabBarController.h"

#include <gtest/gtest.h>

#include "platform/dispatch/ManualClock.h"
#include "platform/dispatch/PumpMain.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UITouchDriver.h"
#include "platform/uikit/UIWindow.h"
#include "tests/platform/uikit/ShownWindow.h"

namespace {

class Tab : public UIViewController {
 public:
  explicit Tab(std::string name) { setTitle(std::move(name)); }
  void viewDidAppear(bool) override { log.push_back(title() + " appeared"); }
  void viewDidDisappear(bool) override { log.push_back(title() + " disappeared"); }
  // Shared by the instances so that the order of events between two tabs can be seen, such as one
  // disappearing before the next appears.
  static std::vector<std::string> log;
};
std::vector<std::string> Tab::log;

// Refuses the tab called "Locked"; notes every selection it is told of.
class Gate : public UITabBarControllerDelegate {
 public:
  bool shouldSelectViewController(UITabBarController&, UIViewController& c) override { return c.title() != "Locked"; }
  // This list is not emptied between the rows of a table, so expected values there grow from row
  // to row.
  void didSelectViewController(UITabBarController&, UIViewController& c) override { selected.push_back(c.title()); }
  std::vector<std::string> selected;
};

class UITabBarControllerTest : public ::testing::Test {
 public:
  void SetUp() override {
    // The log is static and outlives a fixture, so entries of an earlier test have to go first.
    Tab::log.clear();
    for (const char* name : {"Store", "Shelf", "Locked", "Mine"}) tabs.push_back(std::make_shared<Tab>(name));
    controller->setViewControllers(tabs);
    controller->setDelegate(gate);
    window->setRootViewController(controller);
    window->makeKeyAndVisible();
    window->layoutIfNeeded();
    pumpMainUntilIdle();
    // Drops what the first showing of the window logged; tests start from an empty log with tab 0
    // selected.
    Tab::log.clear();
  }
  CGPoint centreOf(const Ref<UIView>& view) {
    return view->convertPointToView({view->bounds().size.width / 2, view->bounds().size.height / 2}, nullptr);
  }

  // Stands above the window because members are built in order: the window is created without a
  // frame, and the checks expect it to be 667 points high as this profile implies.
  ScopedDeviceProfile phone{"iphone-4.7"};
  ScopedManualClock clock;
  std::vector<Ref<UIViewController>> tabs;
  Ref<UITabBarController> controller = UITabBarController::create();
  Ref<Gate> gate = std::make_shared<Gate>();
  Ref<UIWindow> window = UIWindow::create();
};

TEST_F(UITabBarControllerTest, SelectionByTapAndInCode) {
  // The rows run in order on one controller. Selection and delegateTold carry over from the row
  // before, while appearance covers its own row alone, so rows cannot be moved or dropped without
  // changing those after them.
  struct Row {
    const char* sentence;
    std::function<void(UITabBarControllerTest&)> act;
    uint64_t selected;
    std::vector<std::string> delegateTold;
    std::vector<std::string> appearance;
  };
  // Returns an action for a given tab. The button is looked up through the tab's item when the
  // action runs, not when the table is built.
  auto tap = [](int index) {
    return [index](UITabBarControllerTest& t) {
      UITouchDriver touch(t.window, t.clock.clock());
      touch.tap(t.centreOf(t.controller->tabBar()->buttonForItem(t.tabs[size_t(index)]->tabBarItem().get())));
    };
  };
  const std::vector<Row> rows = {
      {"the first tab is selected at first", [](UITabBarControllerTest&) {}, 0, {}, {}},
      {"a tap on a tab shows it and tells the delegate", tap(1), 1, {"Shelf"}, {"Store disappeared", "Shelf appeared"}},
      {"a tap on the selected tab tells the delegate again, nothing moves", tap(1), 1, {"Shelf", "Shelf"}, {}},
      {"a tab the delegate refuses stays unselected", tap(2), 1, {"Shelf", "Shelf"}, {}},
      {"selecting in code does not tell the delegate", [](UITabBarControllerTest& t) { t.controller->setSelectedIndex(3); },
       3, {"Shelf", "Shelf"}, {"Shelf disappeared", "Mine appeared"}},
      {"an index out of range is ignored", [](UITabBarControllerTest& t) { t.controller->setSelectedIndex(9); },
       3, {"Shelf", "Shelf"}, {}},
      {"a disabled tab cannot be tapped",
       [tap](UITabBarControllerTest& t) {
         // The item stays disabled for the rows that follow, so tab 0 cannot be tapped again later
         // in the table.
         t.tabs[0]->tabBarItem()->setEnabled(false);
         tap(0)(t);
       },
       3, {"Shelf", "Shelf"}, {}},
      {"selecting a controller that is not a tab is ignored",
       [](UITabBarControllerTest& t) { t.controller->setSelectedViewController(std::make_shared<Tab>("Stray")); },
       3, {"Shelf", "Shelf"}, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.sentence);
    Tab::log.clear();
    row.act(*this);
    pumpMainUntilIdle();
    EXPECT_EQ(controller->selectedIndex(), row.selected);
    EXPECT_EQ(controller->selectedViewController(), tabs[row.selected]);
    EXPECT_EQ(controller->tabBar()->selectedItem(), tabs[row.selected]->tabBarItem());
    EXPECT_EQ(gate->selected, row.delegateTold);
    EXPECT_EQ(Tab::log, row.appearance);
    // Only the selected tab's view is on screen, above the bar.
    for (size_t i = 0; i < tabs.size(); ++i) {
      // isViewLoaded is asked first because in UIKit calling view() on a controller without a view
      // loads one, and the check would change what it looks at.
      bool shown = tabs[i]->isViewLoaded() && tabs[i]->view()->window();
      EXPECT_EQ(shown, i == row.selected) << i;
    }
    // The view ends where the bar begins.
    EXPECT_EQ(CGRectGetMaxY(tabs[row.selected]->view()->frame()), 667 - kUITabBarHeight);
  }
}

TEST_F(UITabBarControllerTest, BadgesFollowTheirItems) {
  struct Row {
    const char* sentence;
    const char* value;
    bool shown;
  };
  const std::vector<Row> rows = {
      {"a number shows a badge", "3", true},
      {"a wider number widens it", "128", true},
      {"text is shown as given", "New", true},
      {"an empty value hides it", "", false},
  };
  const Ref<UITabBarItem>& item = tabs[3]->tabBarItem();
  double lastWidth = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.sentence);
    item->setBadgeValue(row.value);
    controller->tabBar()->layoutIfNeeded();
    controller->tabBar()->buttonForItem(item.get())->layoutIfNeeded();
    Ref<UILabel> badge = controller->tabBar()->badgeLabelForItem(item.get());
    ASSERT_EQ(badge != nullptr, row.shown);
    if (!badge) continue;
    EXPECT_EQ(badge->text(), row.value);
    EXPECT_GE(badge->frame().size.width, badge->frame().size.height);
    // Made a std::string because comparing two const char pointers would compare addresses. The
    // width before "128" is that of "3", so the badge must have grown.
    if (std::string(row.value) == "128") {
      EXPECT_GT(badge->frame().size.width, lastWidth);
    }
    lastWidth = badge->frame().size.width;
  }
  // Other items are untouched, and a badge survives a change of title.
  EXPECT_EQ(controller->tabBar()->badgeLabelForItem(tabs[0]->tabBarItem().get()), nullptr);
  item->setBadgeValue("1");
  // A controller's new title is passed on to its tab bar item.
  tabs[3]->setTitle("Me");
  EXPECT_EQ(item->title(), "Me");
  ASSERT_TRUE(controller->tabBar()->badgeLabelForItem(item.get()));
  EXPECT_EQ(controller->tabBar()->badgeLabelForItem(item.get())->text(), "1");
}

TEST_F(UITabBarControllerTest, ReplacingTheTabsKeepsTheSelectedControllerWhenItStays) {
  // The delegate refuses "Locked" on a tap, but selection in code does not ask it, so this tab
  // does get selected.
  controller->setSelectedIndex(2);
  pumpMainUntilIdle();
  Tab::log.clear();
  auto extra = std::make_shared<Tab>("Extra");
  // The selected controller moves from index 2 to index 0. As it stays on screen, nothing appears
  // or disappears.
  controller->setViewControllers({tabs[2], extra});
  EXPECT_EQ(controller->selectedViewController(), tabs[2]);
  EXPECT_EQ(controller->selectedIndex(), 0u);
  EXPECT_TRUE(Tab::log.empty());
  // Now the selected controller is not in the new list, so selection falls to the first entry and
  // the old one loses its parent.
  controller->setViewControllers({extra, tabs[0]});
  EXPECT_EQ(controller->selectedViewController(), extra);
  EXPECT_EQ(Tab::log, (std::vector<std::string>{"Locked disappeared", "Extra appeared"}));
  EXPECT_EQ(tabs[2]->parentViewController(), nullptr);
  EXPECT_EQ(controller->tabBar()->items().size(), 2u);
}

TEST_F(UITabBarControllerTest, ATabsNavigationControllerFindsItsTabBarController) {
  auto inner = std::make_shared<Tab>("Inner");
  auto navigation = UINavigationController::createWithRootViewController(inner);
  controller->setViewControllers({navigation, tabs[0]});
  // The inner controller is not a tab itself; the search has to pass through the navigation
  // controller that holds it. tabs[1] was left out of the new list and finds nothing.
  EXPECT_EQ(inner->tabBarController(), controller.get());
  EXPECT_EQ(tabs[1]->tabBarController(), nullptr);
}

}  // namespace
