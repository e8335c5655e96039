/*
 * Checks that the navigation bar mirrors the stack of its controller and that its buttons and the
 * edge drag act on that stack. Most tests build a root and a pushed screen with `showTwo`, send
 * touches on a manual clock, call `settle`, and then compare the bar's items with the controllers.
 * Settling between steps matters, since transitions end on later turns of the main queue. A last
 * test checks how a toolbar divides its width.
 */
#include "platform/uikit/UINavigationBar.h"

#include <gtest/gtest.h>

#include "platform/dispatch/ManualClock.h"
#include "platform/dispatch/PumpMain.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UIToolbar.h"
#include "platform/uikit/UITouchDriver.h"
#include "platform/uikit/UIWindow.h"
#include "tests/platform/uikit/ShownWindow.h"

namespace {

Ref<UIViewController> screen(const std::string& title) {
  auto c = std::make_shared<UIViewController>();
  c->setTitle(title);
  return c;
}

// Converts the middle of the view to window coordinates, which is what the touch driver expects.
// It must be called after layout, or the tap lands at a stale place.
CGPoint centreOf(const Ref<UIView>& view) {
  return view->convertPointToView({view->bounds().size.width / 2, view->bounds().size.height / 2}, nullptr);
}

class UINavigationBarTest : public ::testing::Test {
 public:
  // Lets the animations and queued work run out first and lays out afterwards, so that frames read
  // next belong to the final state.
  void settle() {
    settleOnClock(clock.clock());
    window->layoutIfNeeded();
  }
  // A over B, shown, B pushed without animation.
  void showTwo(const std::function<void(UIViewController& a, UIViewController& b)>& configure = nullptr) {
    a = screen("Library");
    b = screen("Book");
    // Runs before the navigation controller exists, so the bar meets the items already configured.
    if (configure) configure(*a, *b);
    // Makes new screens and a new controller on each call, so a table row inherits nothing from
    // the row before it.
    navigation = UINavigationController::createWithRootViewController(a);
    window->setRootViewController(navigation);
    window->makeKeyAndVisible();
    // The root has to finish appearing before the push, since a push during a transition would be
    // refused.
    settle();
    navigation->pushViewController(b, false);
    settle();
  }
  const Ref<UINavigationBar>& bar() { return navigation->navigationBar(); }

  // Declared before `window`, which is created at the size of this device. The numbers 375 and
  // 187.5 in the tests are its width and half of it.
  ScopedDeviceProfile phone{"iphone-4.7"};
  ScopedManualClock clock;
  Ref<UIWindow> window = UIWindow::create();
  Ref<UIViewController> a, b;
  Ref<UINavigationController> navigation;
};

TEST_F(UINavigationBarTest, TheTopItemsTitleAndTheBackButtonsText) {
  struct Row {
    const char* sentence;
    std::function<void(UIViewController&, UIViewController&)> configure;
    const char* title;  // "" for none
    const char* back;   // nullptr for no back button
  };
  const std::vector<Row> rows = {
      {"the back button reads the title below", nullptr, "Book", "Library"},
      {"a back title of the item below wins", [](UIViewController& a, UIViewController&) { a.navigationItem()->setBackButtonTitle("Books"); },
       "Book", "Books"},
      {"a back item's title wins over both",
       [](UIViewController& a, UIViewController&) {
         a.navigationItem()->setBackButtonTitle("Books");
         a.navigationItem()->setBackBarButtonItem(UIBarButtonItem::itemWithTitle("Shelf", UIBarButtonItemStylePlain, nullptr));
       },
       "Book", "Shelf"},
      {"a long title below reads Back",
       [](UIViewController& a, UIViewController&) { a.setTitle("A Very Long Library Title Indeed"); }, "Book", "Back"},
      {"an untitled screen below reads Back", [](UIViewController& a, UIViewController&) { a.setTitle(""); }, "Book", "Back"},
      {"a hidden back button", [](UIViewController&, UIViewController& b) { b.navigationItem()->setHidesBackButton(true); },
       "Book", nullptr},
      {"left items replace the back button",
       [](UIViewController&, UIViewController& b) {
         b.navigationItem()->setLeftBarButtonItem(UIBarButtonItem::itemWithBarButtonSystemItem(UIBarButtonSystemItemCancel, nullptr));
       },
       "Book", nullptr},
      {"a title view replaces the title",
       [](UIViewController&, UIViewController& b) { b.navigationItem()->setTitleView(UIView::create(CGRectMake(0, 0, 120, 30))); },
       "", "Library"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.sentence);
    showTwo(row.configure);
    // Looks at the first character, so an empty string means that no title label is expected and
    // the title view is checked instead.
    if (*row.title) {
      ASSERT_TRUE(bar()->titleLabel());
      EXPECT_EQ(bar()->titleLabel()->text(), row.title);
      // The title is centred on the full bar, 375 / 2 = 187.5, and not on the room left beside the
      // back button.
      EXPECT_NEAR(CGRectGetMidX(bar()->titleLabel()->frame()), 187.5, 1) << "centred on the bar";
    } else {
      EXPECT_FALSE(bar()->titleLabel());
      EXPECT_EQ(b->navigationItem()->titleView()->superview().get(), bar().get());
      EXPECT_NEAR(CGRectGetMidX(b->navigationItem()->titleView()->frame()), 187.5, 1);
    }
    if (row.back) {
      ASSERT_TRUE(bar()->backButton());
      EXPECT_EQ(bar()->backButton()->currentTitle(), row.back);
      EXPECT_EQ(bar()->backButton()->frame().origin.x, UINavigationBar::kEdgeMargin);
      EXPECT_TRUE(bar()->backButton()->currentImage()) << "the chevron";
    } else {
      EXPECT_FALSE(bar()->backButton());
    }
  }
}

TEST_F(UINavigationBarTest, TheBackButtonPopsAndTheBarFollowsTheStack) {
  showTwo();
  UITouchDriver touch(window, clock.clock());
  touch.tap(centreOf(bar()->backButton()));
  settle();
  EXPECT_EQ(navigation->viewControllers().size(), 1u);
  // The bar has to drop its item along with the controller, or the two stacks would drift apart.
  EXPECT_EQ(bar()->items().size(), 1u);
  EXPECT_EQ(bar()->titleLabel()->text(), "Library");
  EXPECT_FALSE(bar()->backButton());
  // A later title change reaches the bar.
  a->setTitle("Shelf");
  EXPECT_EQ(bar()->titleLabel()->text(), "Shelf");
}

TEST_F(UINavigationBarTest, BarButtonItemsSendTheirActionsWhenEnabled) {
  int added = 0, shared = 0;
  auto add = UIBarButtonItem::itemWithBarButtonSystemItem(UIBarButtonSystemItemAdd, [&](UIBarButtonItem&) { ++added; });
  auto share = UIBarButtonItem::itemWithBarButtonSystemItem(UIBarButtonSystemItemAction, [&](UIBarButtonItem&) { ++shared; });
  showTwo([&](UIViewController&, UIViewController& b) { b.navigationItem()->setRightBarButtonItems({add, share}); });
  // The first right item stands at the trailing edge, the next inwards.
  EXPECT_EQ(CGRectGetMaxX(add->view()->frame()), 375 - UINavigationBar::kEdgeMargin);
  // The second item ends to the left of where the first begins, so later items run inwards from
  // the edge.
  EXPECT_LT(CGRectGetMaxX(share->view()->frame()), add->view()->frame().origin.x);
  EXPECT_TRUE(add->image()) << "a drawn glyph";
  UITouchDriver touch(window, clock.clock());
  touch.tap(centreOf(add->view()));
  // Disabled after the first tap and before the second, so the second tap must reach a button that
  // does nothing.
  share->setEnabled(false);
  touch.tap(centreOf(share->view()));
  settle();
  EXPECT_EQ(added, 1);
  EXPECT_EQ(shared, 0);
  share->setEnabled(true);
  touch.tap(centreOf(share->view()));
  // The same button works once enabled again, which shows that the earlier tap failed because of
  // the flag and not because it missed.
  EXPECT_EQ(shared, 1);
  // A new title remakes the button.
  add->setTitle("New");
  b->navigationItem()->setRightBarButtonItem(UIBarButtonItem::itemWithTitle("Edit", UIBarButtonItemStyleDone, nullptr));
  // Setting a single right item replaces the whole list, so the button of the item left out must
  // come off the bar.
  EXPECT_EQ(share->view()->superview(), nullptr);
}

TEST_F(UINavigationBarTest, TheEdgeDragPopsInteractively) {
  // One drag and its outcome. Distance and duration together decide it: the same 75 points take
  // one second in the slow row and a twentieth of that in the fling.
  struct Row {
    const char* sentence;
    CGPoint from, to;
    double seconds;
    bool refused;  // by the recognizer's delegate
    size_t stackAfter;
    bool overPage = false;     // the top screen is a page that scrolls by itself
    bool pageScrolled = false;
  };
  // Half of the width is 187.5. Going from 5 to 260 covers 255 points and pops even when slow.
  // Going from 5 to 80 covers 75 and pops only as a fling, at 1500 points a second against 75.
  const std::vector<Row> rows = {
      {"a drag from the edge past half way pops", {5, 300}, {260, 300}, 1, false, 1},
      {"a short slow drag from the edge falls back", {5, 300}, {80, 300}, 1, false, 2},
      {"a short fling from the edge pops", {5, 300}, {80, 300}, 0.05, false, 1},
      {"a drag from the middle does nothing", {150, 300}, {360, 300}, 1, false, 2},
      {"a delegate that refuses keeps the screen", {5, 300}, {260, 300}, 1, true, 2},
      {"a drag from the edge over a page that scrolls pops", {5, 300}, {260, 300}, 1, false, 1, true, false},
      {"a drag up from the edge scrolls the page and keeps the screen", {5, 500}, {5, 200}, 1, false, 2, true, true},
      {"a drag from the middle of a page scrolls it", {150, 500}, {150, 200}, 1, false, 2, true, true},
  };
  struct Refuser : UIGestureRecognizerDelegate {
    bool gestureRecognizerShouldBegin(UIGestureRecognizer&) override { return false; }
  };
  auto refuser = std::make_shared<Refuser>();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.sentence);
    showTwo();
    Ref<UIScrollView> page;
    if (row.overPage) {
      // Fills the screen and is 3000 points high, so a vertical drag has something to scroll and
      // competes with the edge drag.
      page = UIScrollView::create(b->view()->bounds());
      page->setContentSize({b->view()->bounds().size.width, 3000});
      b->view()->addSubview(page);
    }
    // Set on the controller that `showTwo` has just made, so the refusal does not carry over to
    // later rows.
    if (row.refused) navigation->interactivePopGestureRecognizer()->setDelegate(refuser);
    // The resting frame, kept so that a drag that falls back can be shown to restore it exactly.
    CGRect shown = b->view()->frame();
    UITouchDriver touch(window, clock.clock());
    // The last argument keeps the finger down, so the state in mid-drag can be examined before the
    // lift.
    touch.drag(row.from, row.to, row.seconds, 15, false);
    // Leaves out the rows where the screen must not move: the refused drag, those starting at x
    // 150, and those that scroll the page.
    if (!row.refused && row.from.x < 20 && !row.pageScrolled) {
      // Mid-drag the top screen follows the finger.
      EXPECT_GT(b->view()->layer()->presentationLayer()->frame().origin.x, 0);
    }
    touch.lift();
    settle();
    EXPECT_EQ(navigation->viewControllers().size(), row.stackAfter);
    EXPECT_EQ(bar()->items().size(), row.stackAfter);
    EXPECT_FALSE(navigation->isTransitioning());
    if (row.stackAfter == 2) {
      // A cancelled pop has to undo everything: the frame, the place in the container and the
      // title.
      EXPECT_EQ(b->view()->frame(), shown);
      EXPECT_EQ(b->view()->superview(), navigation->view());
      EXPECT_EQ(bar()->titleLabel()->text(), "Book");
    } else {
      EXPECT_EQ(b->view()->superview(), nullptr);
      EXPECT_EQ(bar()->titleLabel()->text(), "Library");
    }
    EXPECT_EQ(navigation->view()->layer()->speed(), 1) << "the container's time runs again";
    if (page) {
      // Either the page scrolls or the screen pops, so a drag that pops must leave the page at its
      // top.
      EXPECT_EQ(page->contentOffset().y > 0, row.pageScrolled);
    }
  }
}

TEST_F(UINavigationBarTest, ARootScreenCannotBeDraggedAway) {
  navigation = UINavigationController::createWithRootViewController(screen("Only"));
  window->setRootViewController(navigation);
  window->makeKeyAndVisible();
  settle();
  UITouchDriver touch(window, clock.clock());
  // Covers 295 of 375 points from the edge, which would pop if there were a screen below.
  touch.drag({5, 300}, {300, 300}, 1);
  settle();
  EXPECT_EQ(navigation->viewControllers().size(), 1u);
  // The recognizer must not stay in a begun state, or a later drag could be ignored.
  EXPECT_EQ(navigation->interactivePopGestureRecognizer()->state(), UIGestureRecognizerStatePossible);
}

TEST_F(UINavigationBarTest, ADeepStackMovesOneItemAPush) {
  navigation = UINavigationController::createWithRootViewController(screen("0"));
  window->setRootViewController(navigation);
  window->makeKeyAndVisible();
  settle();
  // Makes 1001 screens with the root, so the bar's items are checked against a stack far deeper
  // than usual.
  const int depth = 1000;
  for (int i = 1; i <= depth; ++i) {
    navigation->pushViewController(screen(std::to_string(i)), false);
    pumpMainUntilIdle();  // a push ends at the next turn; the next would be refused before
  }
  settle();
  EXPECT_EQ(bar()->items().size(), size_t(depth) + 1);
  EXPECT_EQ(bar()->titleLabel()->text(), std::to_string(depth));
  // Screens are titled with their position, so the top reads 1000 and its back button 999.
  EXPECT_EQ(bar()->backButton()->currentTitle(), std::to_string(depth - 1));
  navigation->popToRootViewControllerAnimated(false);
  settle();
  EXPECT_EQ(bar()->items().size(), 1u);
  EXPECT_EQ(bar()->titleLabel()->text(), "0");
}

TEST(UIToolbarTest, FlexibleSpacesShareTheRoomLeft) {
  // Needs no window; it gets its frame here and is laid out by hand below.
  auto toolbar = std::make_shared<UIToolbar>(CGRectMake(0, 0, 320, kUIToolbarHeight));
  auto left = UIBarButtonItem::itemWithTitle("Edit", UIBarButtonItemStylePlain, nullptr);
  auto middle = UIBarButtonItem::itemWithBarButtonSystemItem(UIBarButtonSystemItemTrash, nullptr);
  auto right = UIBarButtonItem::itemWithBarButtonSystemItem(UIBarButtonSystemItemCompose, nullptr);
  auto fixed = UIBarButtonItem::itemWithBarButtonSystemItem(UIBarButtonSystemItemFixedSpace, nullptr);
  fixed->setWidth(20);
  auto flexible = [] { return UIBarButtonItem::itemWithBarButtonSystemItem(UIBarButtonSystemItemFlexibleSpace, nullptr); };
  // The order matters to the checks: the first flexible space lies between `left` and `middle`,
  // the second between `middle` and `fixed`.
  toolbar->setItems({left, flexible(), middle, flexible(), fixed, right});
  toolbar->layoutIfNeeded();
  EXPECT_EQ(left->view()->frame().origin.x, UIToolbar::kEdgeMargin);
  EXPECT_EQ(CGRectGetMaxX(right->view()->frame()), 320 - UIToolbar::kEdgeMargin);
  // The fixed space touches the last button, so its 20 points are the entire gap between the two.
  EXPECT_EQ(right->view()->frame().origin.x - CGRectGetMaxX(fixed->view()->frame()), 0);
  EXPECT_EQ(fixed->view()->frame().size.width, 20);
  // The two flexible spaces are equal.
  double gapLeft = middle->view()->frame().origin.x - CGRectGetMaxX(left->view()->frame());
  // Measured up to the fixed space and not to the right button; otherwise this gap would be 20
  // points too wide.
  double gapRight = fixed->view()->frame().origin.x - CGRectGetMaxX(middle->view()->frame());
  EXPECT_NEAR(gapLeft, gapRight, 1);
}

}  // namespace
