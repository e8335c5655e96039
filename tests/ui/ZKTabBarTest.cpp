/*
 * Runs a real tab bar in a window and checks its geometry, folding, idle timer, badges, touches
 * and restyling. The fixture makes no bar by itself: each test calls build() with a device profile
 * first. Every item brings a button, a title pill and a badge, and the bar adds a collapsed item
 * of its own, whose button folds and unfolds the rest. Time moves only through advance(), and
 * settle() runs queued main-thread work and then layout, so frames are read after it.
 */
#include "ui/tabbar/ZKTabBar.h"

#include <gtest/gtest.h>

#include "platform/dispatch/ManualClock.h"
#include "platform/dispatch/PumpMain.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/uikit/CAShapeLayer.h"
#include "platform/uikit/UITouchDriver.h"
#include "platform/uikit/UIWindow.h"
#include "ui/ZKKitInstall.h"
#include "ui/layout/ZKLayoutConstraintActivation.h"
#include "ui/layout/ZKViewLayoutAdditions.h"
#include "ui/look/ZKImageUtilities.h"
#include "ui/look/ZKThemeStyle.h"
#include "ui/look/ZKUIInterface.h"
#include "ui/tabbar/ZKTabBarItemViews.h"

namespace {

// Solid black, so that a test can tell whether a button has recoloured it.
Ref<UIImage> icon() { return zk_solidColorImageWithSize({20, 20}, 2, UIColor::blackColor()); }

Ref<ZKTabBarItem> regularItem(const std::string& title) {
  Ref<ZKTabBarItem> item = ZKTabBarItem::create();
  item->setImage(icon());
  item->setTitle(title);
  return item;
}

Ref<ZKTabBarAuxiliaryItem> cartItem() {
  Ref<ZKTabBarAuxiliaryItem> item = ZKTabBarAuxiliaryItem::create();
  item->setImage(icon());
  item->setTitle("Cart");
  return item;
}

// A bar pinned to the bottom of a window of the device's screen, with items
// A, B and a cart, the clock under the test's control.
class ZKTabBarTest : public ::testing::Test {
 protected:
  void SetUp() override { ZKKitInstall(); }

  void build(const char* profile) {
    // Profiles restore their predecessor: the old one goes first.
    bar_ = nullptr;
    window_ = nullptr;
    device_.reset();
    // Assigning without the reset above would construct the new profile while the old one was
    // alive; destroying the old one afterwards would then put its predecessor back over the new
    // one.
    device_ = std::make_unique<ScopedDeviceProfile>(profile);
    window_ = UIWindow::create();
    window_->makeKeyAndVisible();
    bar_ = ZKTabBar::create();
    // Without this the view's autoresizing mask would add constraints that conflict with the
    // anchors below. No height is pinned: the bar supplies it, for example 75 on the iphone-4.7.
    bar_->setTranslatesAutoresizingMaskIntoConstraints(false);
    window_->addSubview(bar_);
    zk_activateConstraints({
        zk_leadingAnchor(*bar_)->constraintEqualToAnchor(zk_leadingAnchor(*window_)),
        zk_trailingAnchor(*bar_)->constraintEqualToAnchor(zk_trailingAnchor(*window_)),
        zk_bottomAnchor(*bar_)->constraintEqualToAnchor(zk_bottomAnchor(*window_)),
    });
    a_ = regularItem("A");
    b_ = regularItem("B");
    cart_ = cartItem();
    bar_->setItems({a_, b_, cart_});
    settle();
  }

  // Queued work may ask for layout, so the queue is emptied before the window lays out.
  void settle() {
    pumpMainUntilIdle();
    window_->layoutIfNeeded();
  }

  void advance(double seconds) {
    clock_.advance(seconds);
    settle();
  }

  CGRect buttonFrame(const ZKTabBarItem& item) const { return item._button()->frame(); }
  const Ref<_ZKTabBarItemButton>& collapsedButton() const { return bar_->_collapsedItem()->_button(); }
  // The cast is unchecked and holds only for the collapsed item's badge; the badges of other items
  // are not of this type.
  _ZKTabBarCollapsedItemBadge& collapsedBadge() const {
    return static_cast<_ZKTabBarCollapsedItemBadge&>(*bar_->_collapsedItem()->_badge());
  }
  // Starts from the bounds, which are in the view's own coordinates, and converts to the window's,
  // which hit tests and the touch driver work in.
  CGPoint centreInWindow(const UIView& view) const {
    return view.convertPointToView({view.bounds().size.width / 2, view.bounds().size.height / 2}, window_.get());
  }

  // Same order as in build(): the views go while their device profile is still in force.
  void TearDown() override {
    bar_ = nullptr;
    window_ = nullptr;
    device_.reset();
  }

  ScopedManualClock clock_;
  std::unique_ptr<ScopedDeviceProfile> device_;
  Ref<UIWindow> window_;
  Ref<ZKTabBar> bar_;
  Ref<ZKTabBarItem> a_, b_;
  Ref<ZKTabBarAuxiliaryItem> cart_;
};

TEST_F(ZKTabBarTest, RowPerDevice) {
  // The columns a, b and cart are left edges. On the iphone-4.7 a 50-point button and a 9-point
  // gap make a step of 59, so B starts at 118. On the phones the cart ends at the right edge, 375
  // - 50 = 325; on the ipad it stands at 240 instead.
  struct Row {
    const char* profile;
    double a, b, cart, height, width;
  } rows[] = {
      {"iphone-4.7", 59, 118, 375 - 50, 75, 50},
      {"ipad", 69, 138, 240, 85, 60},
      {"iphone-4", 55, 110, 320 - 48, 69, 48},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.profile);
    build(row.profile);
    EXPECT_EQ(bar_->frame().size.height, row.height);
    EXPECT_EQ(buttonFrame(*collapsedButton()->tabBarItem()).origin.x, 0);
    EXPECT_EQ(buttonFrame(*a_).origin.x, row.a);
    EXPECT_EQ(buttonFrame(*b_).origin.x, row.b);
    EXPECT_EQ(buttonFrame(*cart_).origin.x, row.cart);
    EXPECT_EQ(buttonFrame(*a_).size, (CGSize{row.width, row.width}));
    // The pill sits centred over its button.
    EXPECT_EQ(CGRectGetMidX(a_->_titleLabel()->frame()), CGRectGetMidX(buttonFrame(*a_)));
    EXPECT_EQ(a_->_titleLabel()->frame().origin.y, 0);
  }
}

TEST_F(ZKTabBarTest, SubviewOrderPutsLaterItemsBehindAndTheCollapsedItemOnTop) {
  build("iphone-4.7");
  // Subviews are listed from back to front. Folding moves the buttons to x 0 on top of each other,
  // so this order decides that the collapsed button is the one seen and touched there.
  std::vector<UIView*> expected = {cart_->_button().get(), cart_->_titleLabel().get(), cart_->_badge().get(),
                                   b_->_button().get(),    b_->_titleLabel().get(),    b_->_badge().get(),
                                   a_->_button().get(),    a_->_titleLabel().get(),    a_->_badge().get()};
  const Ref<_ZKTabBarCollapsedItem>& collapsed = bar_->_collapsedItem();
  expected.push_back(collapsed->_button().get());
  expected.push_back(collapsed->_titleLabel().get());
  expected.push_back(collapsed->_badge().get());
  std::vector<UIView*> actual;
  for (const Ref<UIView>& view : bar_->subviews()) actual.push_back(view.get());
  EXPECT_EQ(actual, expected);
}

TEST_F(ZKTabBarTest, BadgeSitsOnTheRimAtFortyFiveDegrees) {
  build("iphone-4.7");
  a_->setShowsBadge(true);
  settle();
  EXPECT_FALSE(a_->_badge()->isHidden());
  // A's button is at (59, 25) and 50 wide, so its centre is (84, 50) and its radius 25. At 45
  // degrees the rim is 17.68 away on each axis, at (101.68, 32.32); less half the badge, 6.5, that
  // gives (95.18, 25.82), which at scale 2 rounds to (95, 26).
  EXPECT_EQ(a_->_badge()->frame(), CGRectMake(95, 26, 13, 13));
  // Rounded to the nearest pixel: at scale 3 a third of a point counts
  // (95.18 and 25.82 before rounding).
  ScopedDeviceProfile plus("iphone-5.5");
  // At scale 3, 95.18 points are 285.5 pixels and round to 286, and 25.82 points are 77.5 pixels,
  // just under the half, and round to 77.
  const CGPoint origin = _ZKTabBarBadgeOrigin(CGRectMake(59, 25, 50, 50), {13, 13});
  EXPECT_DOUBLE_EQ(origin.x, 286 / 3.0);
  EXPECT_DOUBLE_EQ(origin.y, 77 / 3.0);
}

TEST_F(ZKTabBarTest, CollapsingStacksEveryButtonAndFadesTheItems) {
  build("iphone-4.7");
  EXPECT_FALSE(bar_->isCollapsed());
  // The button's selection follows a change of state, so a bar that has never been folded starts
  // unselected although it is expanded.
  EXPECT_FALSE(collapsedButton()->isSelected());
  a_->setShowsBadge(true);
  EXPECT_LT(collapsedBadge().alpha(), 0.01);  // never while expanded

  bar_->setCollapsed(true, false);
  settle();
  for (const Ref<ZKTabBarItem>& item : bar_->items()) {
    EXPECT_EQ(buttonFrame(*item).origin.x, 0);
    EXPECT_EQ(item->_button()->alpha(), 0);
    EXPECT_EQ(item->_titleLabel()->alpha(), 0);
    EXPECT_EQ(item->_badge()->alpha(), 0);
  }
  EXPECT_FALSE(collapsedButton()->isSelected());
  EXPECT_FALSE(collapsedBadge().isHidden());
  // While the bar is folded the collapsed dot follows the items' badges at once, with no settling
  // in between.
  a_->setShowsBadge(false);
  EXPECT_TRUE(collapsedBadge().isHidden());
  a_->setShowsBadge(true);
  EXPECT_FALSE(collapsedBadge().isHidden());

  bar_->setCollapsed(false, false);
  settle();
  EXPECT_TRUE(collapsedButton()->isSelected());  // the close icon while expanded
  // A still shows its badge here; expanding alone hides the collapsed dot.
  EXPECT_TRUE(collapsedBadge().isHidden());
  EXPECT_EQ(buttonFrame(*a_).origin.x, 59);
  EXPECT_EQ(a_->_button()->alpha(), 1);
}

TEST_F(ZKTabBarTest, SettingTheSameValueAnnouncesNothing) {
  build("iphone-4.7");
  int changes = 0;
  // The callback counts into a local variable, so the observation has to be cancelled before this
  // test returns.
  zk_observeObject(window_.get(), bar_.get(), "collapsed", 0,
                   [&](NSObject*, NSObject*, const std::string&, const NSKeyValueChangeRecord&) { ++changes; });
  Ref<NSTimer> timer = bar_->_idleTimer();
  bar_->setCollapsed(false, true);
  EXPECT_EQ(changes, 0);
  // The very same timer means that the countdown was not restarted either.
  EXPECT_EQ(bar_->_idleTimer(), timer);
  bar_->setCollapsed(true, true);
  EXPECT_EQ(changes, 1);
  zk_cancelObservingObject(window_.get(), bar_.get());
}

TEST_F(ZKTabBarTest, IdleTimerFoldsTheBarAndATapUnfoldsIt) {
  build("iphone-4.7");
  ASSERT_TRUE(bar_->_idleTimer());
  // 4.9 seconds stop just short of the interval; the next 0.1 completes the 5 seconds and folds
  // the bar.
  advance(4.9);
  EXPECT_FALSE(bar_->isCollapsed());
  advance(0.1);
  EXPECT_TRUE(bar_->isCollapsed());
  advance(ZKTabBar::kFoldDuration);
  EXPECT_EQ(bar_->_idleTimer(), nullptr);  // collapsed: no timer

  // The driver shares the fixture's clock, so touches and timers agree on the time.
  UITouchDriver touches(window_, clock_.clock());
  touches.tap(centreInWindow(*collapsedButton()));
  settle();
  EXPECT_FALSE(bar_->isCollapsed());
  EXPECT_EQ(bar_->_idleTimer(), nullptr);  // not before the animation ends
  advance(ZKTabBar::kFoldDuration);
  ASSERT_TRUE(bar_->_idleTimer());
  // The new countdown runs its full interval from the end of the unfolding, not from the tap.
  EXPECT_DOUBLE_EQ(bar_->_idleTimer()->fireDate(), clock_.now() + ZKTabBar::kIdleInterval);
  advance(ZKTabBar::kIdleInterval);
  EXPECT_TRUE(bar_->isCollapsed());
}

TEST_F(ZKTabBarTest, NoTimerWhenDisabledOrOffWindow) {
  build("iphone-4.7");
  bar_->setIdleTimerDisabled(true);
  EXPECT_EQ(bar_->_idleTimer(), nullptr);
  // Twice the 5-second interval, so a timer left running would have folded the bar by now.
  advance(10);
  EXPECT_FALSE(bar_->isCollapsed());
  bar_->setIdleTimerDisabled(false);
  ASSERT_TRUE(bar_->_idleTimer());

  bar_->removeFromSuperview();
  EXPECT_EQ(bar_->_idleTimer(), nullptr);
  advance(10);
  EXPECT_FALSE(bar_->isCollapsed());
  // This bar was never in a window, so allowing the timer again must not start one.
  Ref<ZKTabBar> loose = ZKTabBar::create();
  loose->setIdleTimerDisabled(true);
  loose->setIdleTimerDisabled(false);
  EXPECT_EQ(loose->_idleTimer(), nullptr);
}

TEST_F(ZKTabBarTest, AnEqualItemListKeepsTheViews) {
  build("iphone-4.7");
  const size_t count = bar_->subviews().size();
  Ref<_ZKTabBarItemButton> button = a_->_button();
  bar_->setItems({a_, b_, cart_});
  EXPECT_EQ(bar_->subviews().size(), count);
  EXPECT_EQ(a_->_button()->superview(), bar_);
  // Still observed: the collapsed dot follows.
  bar_->setCollapsed(true);
  b_->setShowsBadge(true);
  EXPECT_FALSE(collapsedBadge().isHidden());

  bar_->setItems({b_});
  EXPECT_EQ(a_->_button()->superview(), nullptr);
  // Three views for B and three for the collapsed item; with no items only the latter three
  // remain.
  EXPECT_EQ(bar_->subviews().size(), 6u);
  bar_->setItems({});
  EXPECT_EQ(bar_->subviews().size(), 3u);
}

TEST_F(ZKTabBarTest, ItemsSetWhileCollapsedKeepTheirAlphaAndTheDotWaits) {
  build("iphone-4.7");
  bar_->setCollapsed(true);
  settle();
  Ref<ZKTabBarItem> badged = regularItem("C");
  // Set before the item joins the bar, so the bar hears of no change and its collapsed dot stays
  // hidden at first.
  badged->setShowsBadge(true);
  bar_->setItems({badged});
  settle();
  // Folding fades the items present at that moment. One that arrives later is placed at x 0 like
  // the others but keeps its alpha of 1.
  EXPECT_EQ(badged->_button()->alpha(), 1);
  EXPECT_EQ(buttonFrame(*badged).origin.x, 0);
  EXPECT_TRUE(collapsedBadge().isHidden());  // until the next change
  badged->setShowsBadge(true);  // every set is announced
  EXPECT_FALSE(collapsedBadge().isHidden());
}

TEST_F(ZKTabBarTest, OnlyButtonsTakeTouches) {
  build("iphone-4.7");
  int taps = 0;
  a_->setHandler([&](ZKTabBarItem& item) {
    EXPECT_EQ(&item, a_.get());
    ++taps;
  });
  const CGPoint a = centreInWindow(*a_->_button());
  EXPECT_EQ(window_->hitTest(a, nullptr), a_->_button().get());
  UITouchDriver touches(window_, clock_.clock());
  touches.tap(a);
  settle();
  EXPECT_EQ(taps, 1);
  // Between two buttons, and on a title pill.
  const CGRect aFrame = a_->_button()->convertRectToView(a_->_button()->bounds(), window_.get());
  // A ends at 109 and B starts at 118, so 4 points past A's edge lies in the gap. Getting the
  // window back means that the bar lets such touches through to what is behind it.
  EXPECT_EQ(window_->hitTest({CGRectGetMaxX(aFrame) + 4, CGRectGetMidY(aFrame)}, nullptr), window_.get());
  // Hit testing skips hidden views, so the pill has to be visible for the next check to prove
  // anything.
  a_->_titleLabel()->setHidden(false);
  EXPECT_EQ(window_->hitTest(centreInWindow(*a_->_titleLabel()), nullptr), window_.get());
  EXPECT_EQ(window_->hitTest(centreInWindow(*cart_->_button()), nullptr), cart_->_button().get());
}

TEST_F(ZKTabBarTest, NumberBadge) {
  build("iphone-4.7");
  auto& badge = static_cast<_ZKTabBarAuxiliaryItemBadge&>(*cart_->_badge());
  EXPECT_TRUE(badge.isHidden());
  // Taken while the badge is still hidden, as the reference for every size it grows to.
  const CGPoint centre = badge.center();
  struct Row {
    uint64_t number;
    const char* text;
    bool hidden;
  } rows[] = {{1, "1", false}, {99, "99", false}, {100, "99+", false}, {1000, "99+", false}, {0, "", true}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.number);
    cart_->setBadgeNumber(row.number);
    EXPECT_EQ(badge.numberLabel()->text(), row.text);
    EXPECT_EQ(badge.isHidden(), row.hidden);
    if (row.hidden) continue;
    EXPECT_EQ(badge.center(), centre);  // grows about the point the bar placed it at
    const double textWidth = badge.numberLabel()->intrinsicContentSize().width;
    // One or two characters keep the minimum width of 22. "99+" gets its text width plus 8 if that
    // is wider, so the expectation follows the font's own measure.
    const double width = std::string(row.text).size() < 3 ? 22 : std::max(22.0, textWidth + 8);
    EXPECT_EQ(badge.bounds().size, (CGSize{width, 16}));
  }
  // showsBadge plays no part.
  cart_->setBadgeNumber(5);
  cart_->setShowsBadge(false);
  EXPECT_FALSE(badge.isHidden());
  EXPECT_TRUE(cart_->_button()->isSelected());
  EXPECT_EQ(cart_->_selectedImage(), cart_->image());
}

TEST_F(ZKTabBarTest, TitlePillFollowsTheTitle) {
  build("iphone-4.7");
  EXPECT_FALSE(a_->_titleLabel()->isHidden());
  EXPECT_EQ(a_->_titleLabel()->text(), "A");
  a_->setTitle("");
  EXPECT_TRUE(a_->_titleLabel()->isHidden());
  EXPECT_EQ(a_->_titleLabel()->bounds().size, (CGSize{36, 16}));
  // Half of the pill's height of 16, which makes its ends round.
  EXPECT_EQ(a_->_titleLabel()->layer()->cornerRadius(), 8);
  // A view made after the title was set shows nothing of it.
  EXPECT_TRUE(bar_->_collapsedItem()->_titleLabel()->isHidden());
}

TEST_F(ZKTabBarTest, TwoImageChangesInOneTurnRestyleOnce) {
  build("iphone-4.7");
  // build() has settled already, so no restyle is pending from the set-up. The two changes below
  // only queue one, which runs when the main queue is pumped.
  const uint64_t before = a_->_button()->restyleCount();
  a_->setImage(icon());
  a_->setImage(icon());
  EXPECT_EQ(a_->_button()->restyleCount(), before);
  pumpMainUntilIdle();
  EXPECT_EQ(a_->_button()->restyleCount(), before + 1);
  EXPECT_NE(a_->_button()->imageForState(UIControlStateNormal), nullptr);
}

TEST_F(ZKTabBarTest, ButtonIconsAreWhiteUnlessDrawnAsTheyAre) {
  build("iphone-4.7");
  Ref<UIImage> original = icon()->imageWithRenderingMode(UIImageRenderingModeAlwaysOriginal);
  a_->setImage(original);
  pumpMainUntilIdle();
  EXPECT_EQ(a_->_button()->imageForState(UIControlStateNormal), original);
  a_->setImage(icon());
  pumpMainUntilIdle();
  Ref<UIImage> tinted = a_->_button()->imageForState(UIControlStateNormal);
  ASSERT_TRUE(tinted);
  // The source icon is black, so a white, opaque pixel proves the tinting.
  EXPECT_EQ(tinted->CGImage()->pixelAt(10, 10), 0xFFFFFFFFu);
  EXPECT_EQ(a_->_button()->imageForState(UIControlStateHighlighted), tinted);
}

TEST_F(ZKTabBarTest, DarkRecoloursPillsAndShadowsOnly) {
  build("iphone-4.7");
  const Ref<_ZKTabBarItemButton>& button = a_->_button();
  // Asks the button anew at each call, so that it compares the disc in use after the theme change
  // with the one before.
  auto discCentre = [&] {
    Ref<UIImage> disc = button->backgroundImageForState(UIControlStateNormal);
    return disc->CGImage()->pixelAt(50, 50);
  };
  const uint32_t lightDisc = discCentre();
  // A copy of the colour, not a reference into the layer, so it still holds the light value after
  // the switch.
  const CGColor lightPill = *a_->_titleLabel()->layer()->backgroundColor();
  EXPECT_EQ(button->layer()->shadowColor(), CGColor::gray(0.4, 0.8));
  zk_setThemeStyle(*bar_, ZKThemeStyleDark);
  settle();
  EXPECT_EQ(discCentre(), lightDisc);
  EXPECT_EQ(button->layer()->shadowColor(), CGColor::gray(0, 0.8));
  EXPECT_NE(*a_->_titleLabel()->layer()->backgroundColor(), lightPill);
  EXPECT_EQ(a_->_titleLabel()->layer()->shadowColor(), CGColor::gray(0, 0.8));
  auto& shape = static_cast<CAShapeLayer&>(*a_->_badge()->layer());
  EXPECT_EQ(*shape.fillColor(), zk_redColor()->CGColor());
}

}  // namespace
