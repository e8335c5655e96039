/*
 * Drives the shell's root controller and checks its tab bar, tab switching, badges, the way
 * screens open, and the lookup of the root from a screen. The root starts in welcome mode, so the
 * tests that need tabs call enterTabs() first, which signs in and runs the clock past the
 * cross-fade. They then call the root, let time pass with advance() or settle(), and read back the
 * selected stack, the remembered tab kind or the recorded analytics events. The waiting is part of
 * the contract: an open asked for during a cross-fade is queued, so without the wait the stack
 * still looks untouched.
 */
#include "shell/root/LXRootViewController.h"

#include "app/LXScreenTracking.h"
#include "app/LXUser.h"
#include "shell/root/LXPlaceholderViewController.h"
#include "shell/root/LXPopoverController.h"
#include "shell/root/LXScreenCapabilities.h"
#include "shell/root/LXWelcomeViewController.h"
#include "tests/shell/ShellFixture.h"
#include "tests/support/ScopedLogCapture.h"
#include "ui/controllers/ZKViewControllerAdditions.h"

namespace {

// A tab root that counts the taps that scroll it to the top.
class ScrollingScreen : public LXPlaceholderViewController, public LXScrollsToTop {
 public:
  using LXPlaceholderViewController::LXPlaceholderViewController;
  // Moves nothing and counts, so a test can tell a scroll from a pop when the selected tab is
  // tapped again.
  void lx_scrollToTop() override { ++scrolls; }
  int scrolls = 0;
};

// Stands for a works profile: equal to another of the same works.
class ProfileScreen : public UIViewController, public LXViewControllerEquality {
 public:
  explicit ProfileScreen(int works) : works(works) {}
  bool lx_isEqualToViewController(const UIViewController& other) const override {
    auto* profile = dynamic_cast<const ProfileScreen*>(&other);
    // The cast gives null for a screen of another class, which makes it unequal instead of reading
    // a field it does not have.
    return profile && profile->works == works;
  }
  int works;
};

// Stands for the coupon redemption screen: its ways back pop it.
class StackScreen : public UIViewController, public LXLivesInNavigationStack {};

// Adds to the shared fixture the step from welcome mode to tabs and two short ways to look at what
// is on screen.
class LXRootViewControllerTest : public ShellTest {
 protected:
  // Signs in and lets the cross-fade away from welcome mode end.
  void enterTabs(uint64_t userID = 7) {
    signInAs(userID);
    // The tests below find a fade over after 0.3 seconds, so half a second leaves the root idle
    // and later opens run at once instead of being queued.
    advance(0.5);
  }
  Ref<UINavigationController> selected() const { return root->selectedViewController(); }
  std::string topClassName() const {
    auto top = root->lx_topViewControlller();
    // No top screen gives an empty string, so a comparison fails with a readable message instead
    // of following a null pointer.
    return top ? top->className() : "";
  }
};

TEST_F(LXRootViewControllerTest, StartsInWelcomeModeWithTheBarBuilt) {
  // In welcome mode the root has a single child, yet the bar already holds its four items, so code
  // may touch the items before anyone signs in.
  ASSERT_EQ(root->viewControllers().size(), 1u);
  EXPECT_EQ(selected(), root->welcomeNavController());
  EXPECT_NE(dynamic_cast<LXWelcomeViewController*>(selected()->topViewController().get()), nullptr);
  EXPECT_TRUE(selected()->isNavigationBarHidden());
  ASSERT_EQ(root->zk_tabBar()->items().size(), 4u);
  EXPECT_EQ(root->zk_tabBar()->items()[0], root->tabBarItemStore());
  EXPECT_EQ(root->tabBarItemStore()->title(), "Store");
  EXPECT_EQ(root->tabBarItemMine()->title(), "Mine");
  EXPECT_EQ(root->tabBarItemShelf()->title(), "Local");
  ASSERT_NE(root->tabBarItemCart()->image(), nullptr);
  EXPECT_EQ(root->tabBarItemCart()->image()->size(), CGSizeMake(24, 22));
  // A template image is drawn in the tint colour, so the colours of the image itself do not show.
  EXPECT_EQ(root->tabBarItemStore()->image()->renderingMode(), UIImageRenderingModeAlwaysTemplate);
  EXPECT_EQ(root->supportedInterfaceOrientations(), 30u);
}

TEST_F(LXRootViewControllerTest, TheBarsInsetFollowsTheDevice) {
  const std::pair<const char*, double> cases[] = {{"iphone-4", 10}, {"iphone-4.7", 12}, {"ipad", 20}};
  for (const auto& [profile, inset] : cases) {
    // The profile must be in force before the root below is made and laid out, and it ends with
    // this turn of the loop. The fixture's own root was made earlier, hence a second root in a
    // second window.
    ScopedDeviceProfile device(profile);
    EXPECT_EQ(LXRootViewController::tabBarInset(), inset) << profile;
    auto other = LXRootViewController::create();
    auto otherWindow = UIWindow::create();
    otherWindow->setRootViewController(other);
    otherWindow->makeKeyAndVisible();
    settle();
    CGRect bar = other->zk_tabBar()->frame();
    CGRect bounds = other->view()->bounds();
    EXPECT_DOUBLE_EQ(bar.origin.x, inset) << profile;
    // The same inset is used at the left edge and below the bar: on "iphone-4.7" the bar starts at
    // x = 12 and ends 12 above the bottom of the view.
    EXPECT_DOUBLE_EQ(CGRectGetMaxY(bounds) - CGRectGetMaxY(bar), inset) << profile;
    // Detaches the second root before its window goes out of scope, then the fixture's window
    // becomes key again for the next turn.
    otherWindow->setRootViewController(nullptr);
    window->makeKeyAndVisible();
  }
}

TEST_F(LXRootViewControllerTest, RestoresTheRememberedTabOnLeavingWelcomeMode) {
  // Kinds 0, 1 and 2 are store, shelf and mine. A missing value, a string, the largest integer and
  // the unknown 7 all fall back to the store.
  const std::pair<Value, const char*> cases[] = {
      {Value(uint64_t(0)), "LXStoreHomeViewController"},    {Value(UINT64_MAX), "LXStoreHomeViewController"},
      {Value(), "LXStoreHomeViewController"},                {Value("x"), "LXStoreHomeViewController"},
      {Value(uint64_t(1)), "LXShelfViewController"},         {Value(uint64_t(2)), "LXMineViewController"},
      {Value(uint64_t(7)), "LXStoreHomeViewController"},
  };
  // Raised before each sign-in, so the seven rounds use the IDs 11 to 17 and none meets what an
  // earlier user left behind.
  uint64_t user = 10;
  for (const auto& [stored, screen] : cases) {
    // The session has to end before the new root is made, so that this root starts in welcome mode
    // and the later sign-in is what restores the tab.
    context->setApiSession(nullptr);
    makeRoot();
    // A null case stands for a first start, so the key is removed instead of a null being stored
    // under it.
    if (stored.isNull())
      NSUserDefaults::standardUserDefaults()->removeObjectForKey(LXRootLastChildViewControllerKindKey);
    else
      NSUserDefaults::standardUserDefaults()->setObject(stored, LXRootLastChildViewControllerKindKey);
    // Opened before the sign-in because the message is written while the tab is being restored.
    ScopedLogCapture log;
    enterTabs(++user);
    EXPECT_EQ(topClassName(), screen) << stored.description();
    // Three children against four bar items: the remembered kinds cover store, shelf and mine, and
    // the cart has no child of its own.
    EXPECT_EQ(root->viewControllers().size(), 3u);
    // The text searched for contains the 7, so this tells nothing about messages for the other
    // values that fall back.
    EXPECT_EQ(log.contains("Unrecognized child view controller kind 7."), stored.asUInt64() == 7) << stored.description();
  }
}

TEST_F(LXRootViewControllerTest, SwitchingTabsLogsRemembersAndCrossFades) {
  enterTabs();
  // Drops what entering the tabs has logged, so the list compared at the end holds just the three
  // switches below.
  analytics()->clear();
  root->openShelf();
  EXPECT_TRUE(root->isCrossFading());
  // Checked before time moves: the new kind is stored when the switch starts, so a quit in
  // mid-fade would still come back to the shelf.
  EXPECT_EQ(rememberedKind().asUInt64(), 1u);
  advance(0.3);
  EXPECT_FALSE(root->isCrossFading());
  // After the fade the tab left behind is still known as the old selection but is no longer a
  // child of the root.
  EXPECT_EQ(root->oldSelectedViewController(), root->storeNavController());
  EXPECT_EQ(root->storeNavController()->parentViewController(), nullptr);
  root->openUserCenter();
  advance(0.3);
  EXPECT_EQ(rememberedKind().asUInt64(), 2u);
  root->openStore();
  advance(0.3);
  EXPECT_EQ(rememberedKind().asUInt64(), 0u);
  EXPECT_EQ(eventNames(), (std::vector<std::string>{"visitShelf", "visitUserCenter", "visitStore"}));
  // The event carries the signed-in user, here the default ID of enterTabs().
  EXPECT_EQ(analytics()->events()[0].trackingInfo["user_id"].asUInt64(), 7u);
  // Not a child of this mode: ignored.
  root->setSelectedViewController(UINavigationController::createWithRootViewController(std::make_shared<UIViewController>()));
  EXPECT_EQ(selected(), root->storeNavController());
}

TEST_F(LXRootViewControllerTest, TheSelectedTabAgainScrollsOrPopsAndCollapses) {
  auto shelfRoot = std::make_shared<ScrollingScreen>("LXShelfViewController");
  // The factory hands out one captured object, so the test can count on the very screen the tab
  // shows. It must be registered before the sign-in that brings the tabs up.
  LXNeighbours::registerClass("LXShelfViewController", [shelfRoot] { return shelfRoot; });
  // Stored kind 1 makes the shelf the first tab shown, so openShelf() below hits the tab that is
  // already selected.
  NSUserDefaults::standardUserDefaults()->setObject(Value(uint64_t(1)), LXRootLastChildViewControllerKindKey);
  enterTabs();
  ASSERT_EQ(selected()->topViewController(), shelfRoot);
  // Expanded by hand first, otherwise the collapse checked below could not be told from a bar that
  // never opened.
  root->zk_tabBar()->setCollapsed(false);
  root->openShelf();
  EXPECT_EQ(shelfRoot->scrolls, 1);
  advance(0.5);
  EXPECT_TRUE(root->zk_tabBar()->isCollapsed());

  root->lx_pushViewController(std::make_shared<UIViewController>(), false);
  settle();
  ASSERT_EQ(selected()->viewControllers().size(), 2u);
  // The same call now meets a stack of two and pops to the root screen. The scroll count stays 1,
  // so a pop does not also scroll.
  root->openShelf();
  advance(0.5);
  EXPECT_EQ(selected()->viewControllers().size(), 1u);
  EXPECT_EQ(shelfRoot->scrolls, 1);
}

TEST_F(LXRootViewControllerTest, ExpandingTheBarLogsWithTheTopScreensName) {
  enterTabs();
  analytics()->clear();
  // Collapsing first makes the next call a real change. Of the two changes just the expansion is
  // logged, hence one event.
  root->zk_tabBar()->setCollapsed(true);
  root->zk_tabBar()->setCollapsed(false);
  settle();
  auto events = analytics()->events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].name, "expandNavMenu");
  // The referrer is the class name without its LX prefix and controller suffix:
  // LXStoreHomeViewController gives StoreHome.
  EXPECT_EQ(events[0].trackingInfo["referrer"].string(), "StoreHome");
}

TEST_F(LXRootViewControllerTest, OpensDuringACrossFadeRunAfterItInOrder) {
  enterTabs();
  root->openShelf();
  ASSERT_TRUE(root->isCrossFading());
  std::vector<std::string> done;
  std::vector<Ref<UIViewController>> screens;
  for (const char* name : {"LXFirstViewController", "LXSecondViewController", "LXThirdViewController"}) {
    screens.push_back(std::make_shared<LXPlaceholderViewController>(name));
    // The list is captured by reference and outlives the waits, while the name is copied because
    // the loop variable moves on before the callback runs.
    root->lx_pushViewController(screens.back(), true, [&done, name] { done.push_back(name); });
  }
  // All three wait in the queue and the stack still holds its root alone, although the calls have
  // returned.
  EXPECT_EQ(root->deferredOpenCount(), 3u);
  EXPECT_EQ(selected()->viewControllers().size(), 1u);
  // Each animated push waits for the one before it.
  advance(1.5);
  EXPECT_EQ(root->deferredOpenCount(), 0u);
  auto stack = selected()->viewControllers();
  ASSERT_EQ(stack.size(), 4u);
  // Leaves out the tab's root at index 0 and compares the other three with the order in which they
  // were asked for.
  EXPECT_EQ(std::vector<Ref<UIViewController>>(stack.begin() + 1, stack.end()), screens);
  EXPECT_EQ(done, (std::vector<std::string>{"LXFirstViewController", "LXSecondViewController", "LXThirdViewController"}));
  EXPECT_EQ(lx_trackingInfo(*screens[0])["referrer"].string(), "Shelf");
  // The referrer is worked out when the queued push runs, not when it is asked for. The shelf was
  // on top at the time of the request, but the first screen had been pushed by the time the second
  // went in.
  EXPECT_EQ(lx_trackingInfo(*screens[1])["referrer"].string(), "First");
}

TEST_F(LXRootViewControllerTest, OpensDeferredBehindAFadeAreDroppedWithTheRoot) {
  enterTabs();
  root->openShelf();
  bool ran = false;
  // Asking for no animation does not jump the queue: this present waits for the fade like an
  // animated one.
  root->lx_presentViewController(std::make_shared<UIViewController>(), false, [&ran] { ran = true; });
  window->setRootViewController(nullptr);
  // The window has let go just above, so giving up the fixture's reference too lets the root be
  // destroyed with the present still queued. Half a second would otherwise be enough for it to
  // run.
  root.reset();
  advance(0.5);
  EXPECT_FALSE(ran);
}

TEST_F(LXRootViewControllerTest, PushingOverAnEqualScreenDoesNothing) {
  enterTabs();
  root->lx_pushViewController(std::make_shared<ProfileScreen>(3), false);
  settle();
  bool completed = false;
  // A different object, but equal by its works number, so the push is dropped and the stack stays
  // at two.
  root->lx_pushViewController(std::make_shared<ProfileScreen>(3), false, [&completed] { completed = true; });
  settle();
  EXPECT_EQ(selected()->viewControllers().size(), 2u);
  // A dropped push does not call its completion, so callers must not hang work on it that has to
  // happen.
  EXPECT_FALSE(completed);
  root->lx_pushViewController(std::make_shared<ProfileScreen>(4), false, [&completed] { completed = true; });
  settle();
  EXPECT_EQ(selected()->viewControllers().size(), 3u);
  EXPECT_TRUE(completed);
}

TEST_F(LXRootViewControllerTest, ASheetIsDismissedBeforeAPushAPopoverStays) {
  enterTabs();
  auto sheet = std::make_shared<LXPlaceholderViewController>("LXSheetViewController");
  root->lx_presentViewController(sheet, false);
  settle();
  // The selected stack does the presenting, not the root, so this is where code has to look for
  // the sheet.
  ASSERT_EQ(selected()->presentedViewController(), sheet);
  EXPECT_EQ(lx_trackingInfo(*sheet)["referrer"].string(), "StoreHome");
  auto pushed = std::make_shared<UIViewController>();
  root->lx_pushViewController(pushed, false);
  settle();
  EXPECT_EQ(selected()->presentedViewController(), nullptr);
  EXPECT_EQ(selected()->topViewController(), pushed);
  // Names the sheet although it is gone by now, so the referrer has to be taken before the
  // dismissal.
  EXPECT_EQ(lx_trackingInfo(*pushed)["referrer"].string(), "Sheet");

  auto popover = std::make_shared<LXPopoverController>();
  root->lx_presentViewController(popover, false);
  settle();
  auto second = std::make_shared<UIViewController>();
  root->lx_pushViewController(second, false);
  settle();
  // Unlike the sheet, the popover remains presented while the stack beneath it grows.
  EXPECT_EQ(selected()->presentedViewController(), popover);
  EXPECT_EQ(selected()->topViewController(), second);
  // A present over a popover comes from beneath it.
  auto modal = std::make_shared<UIViewController>();
  // The plain present call fills in the referrer as well, not just the lx_ methods, and it names
  // the popover instead of the screen pushed under it.
  root->presentViewController(modal, false);
  settle();
  EXPECT_EQ(lx_trackingInfo(*modal)["referrer"].string(), "Popover");
}

TEST_F(LXRootViewControllerTest, AScreenThatLivesInAStackIsPushedWhenAskedToBePresented) {
  enterTabs();
  auto sheet = std::make_shared<LXPlaceholderViewController>("LXSheetViewController");
  root->lx_presentViewController(sheet, false);
  settle();
  auto stacked = std::make_shared<StackScreen>();
  // Modal is asked for, but the LXLivesInNavigationStack marker wins: the sheet in the way is
  // dismissed and the screen is pushed.
  root->lx_openViewController(stacked, LXRouterPresentingTypeModal, true);
  advance(1);
  EXPECT_EQ(selected()->presentedViewController(), nullptr);
  EXPECT_EQ(selected()->topViewController(), stacked);
  // A screen that closes itself by popping needs this link, which a presented screen would lack.
  EXPECT_EQ(stacked->navigationController(), selected().get());
  selected()->popViewControllerAnimated(true);
  advance(1);
  EXPECT_EQ(selected()->viewControllers().size(), 1u);
}

TEST_F(LXRootViewControllerTest, OpeningTheReaderRemembersTheShelf) {
  enterTabs();
  EXPECT_EQ(rememberedKind().asUInt64(), 0u);
  // The placeholder has nothing of a reader but the class name it is given, so the name decides.
  // The kind goes from 0 to 1, and the shelf is what a later start would restore.
  root->lx_presentViewController(std::make_shared<LXPlaceholderViewController>("LXExtendedReaderViewController"), false);
  settle();
  EXPECT_EQ(rememberedKind().asUInt64(), 1u);
}

TEST_F(LXRootViewControllerTest, CartBadge) {
  NSNotificationCenter::defaultCenter()->postNotificationName(LXUserNumberOfStoreCartItemsDidUpdateNotification);
  settle();
  // In welcome mode the update is not applied but kept as a pending retry.
  EXPECT_EQ(root->pendingBadgeRetries(), 1u);
  enterTabs();
  auto user = context->user();
  ASSERT_NE(user, nullptr);
  user->numberOfStoreCartItems = LXUser::kNotLoaded;
  // A stale 5 is put there so that the fall to 0 proves that a count not yet loaded clears the
  // number instead of leaving it.
  root->tabBarItemCart()->setBadgeNumber(5);
  NSNotificationCenter::defaultCenter()->postNotificationName(LXUserNumberOfStoreCartItemsDidUpdateNotification);
  // No settle() before this: outside welcome mode the badge is updated while the notification is
  // being posted.
  EXPECT_EQ(root->tabBarItemCart()->badgeNumber(), 0u);
  user->numberOfStoreCartItems = 3;
  NSNotificationCenter::defaultCenter()->postNotificationName(LXUserNumberOfStoreCartItemsDidUpdateNotification);
  EXPECT_EQ(root->tabBarItemCart()->badgeNumber(), 3u);

  // A cart on screen keeps the dot hidden.
  root->tabBarItemCart()->setShowsBadge(true);
  // Calls the item's handler with the item itself, as a tap in the bar would.
  root->tabBarItemCart()->handler()(*root->tabBarItemCart());
  advance(0.5);
  EXPECT_EQ(topClassName(), "LXStoreCartViewController");
  EXPECT_FALSE(root->tabBarItemCart()->showsBadge());
  NSNotificationCenter::defaultCenter()->postNotificationName(LXUserNumberOfStoreCartItemsDidUpdateNotification);
  // The dot is separate from the number: a further count update while the cart is on top must not
  // bring it back.
  EXPECT_FALSE(root->tabBarItemCart()->showsBadge());
}

TEST_F(LXRootViewControllerTest, BadgesInWelcomeModeRetryEveryHalfSecondOncePerName) {
  auto center = NSNotificationCenter::defaultCenter();
  for (int burst = 0; burst < 5; ++burst) {
    center->postNotificationName(LXUserNumberOfStoreCartItemsDidUpdateNotification);
    center->postNotificationName(LXUserNumberOfUnreadFeedbackDidUpdateNotification);
  }
  // Ten posts under two names leave two retries, one for each name, so a burst does not pile up
  // timers.
  EXPECT_EQ(root->pendingBadgeRetries(), 2u);
  for (int turn = 0; turn < 4; ++turn) {
    clock.advance(0.5);
    settle();
    // A retry that still finds welcome mode sets itself up again, so the number stays at two
    // through four rounds.
    EXPECT_EQ(root->pendingBadgeRetries(), 2u);
  }
  signInAs(7);
  context->user()->numberOfStoreCartItems = 4;
  // The sign-in alone does not touch the badge. It waits for the next retry, half a second later,
  // with no new notification needed.
  EXPECT_EQ(root->tabBarItemCart()->badgeNumber(), 0u);
  clock.advance(0.5);
  settle();
  EXPECT_EQ(root->pendingBadgeRetries(), 0u);
  EXPECT_EQ(root->tabBarItemCart()->badgeNumber(), 4u);
}

TEST_F(LXRootViewControllerTest, FindsTheRootFromAnyScreen) {
  auto loose = std::make_shared<UIViewController>();
  // A screen that is in no window and has no parent still finds the app's root.
  EXPECT_EQ(lx_rootViewController(*loose), root);
  enterTabs();
  EXPECT_EQ(lx_rootViewController(*selected()->topViewController()), root);
  auto otherWindow = UIWindow::create();
  auto plain = std::make_shared<UIViewController>();
  otherWindow->setRootViewController(plain);
  // A screen in a window with some other kind of root gets null, so callers must be ready for no
  // root at all.
  EXPECT_EQ(lx_rootViewController(*plain), nullptr);
}

TEST_F(LXRootViewControllerTest, ThePopGestureNeedsTwoScreens) {
  enterTabs();
  auto& pop = *selected()->interactivePopGestureRecognizer();
  // With one screen there is nothing to pop, so the gesture is refused.
  EXPECT_FALSE(root->gestureRecognizerShouldBegin(pop));
  root->lx_pushViewController(std::make_shared<UIViewController>(), false);
  settle();
  EXPECT_TRUE(root->gestureRecognizerShouldBegin(pop));
  auto other = UINavigationController::createWithRootViewController(std::make_shared<UIViewController>());
  // The limit is for the root's own stack: a foreign stack may begin its gesture even with a
  // single screen.
  EXPECT_TRUE(root->gestureRecognizerShouldBegin(*other->interactivePopGestureRecognizer()));
}

}  // namespace
