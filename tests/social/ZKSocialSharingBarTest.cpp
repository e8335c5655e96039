/*
 * Exercises the sharing bar by setting its properties and by tapping it through a touch driver in
 * a real window. Three bit masks govern the toggles: which exist, which are enabled and which are
 * selected, with type n at bit n. A separate visibility value decides whether the public switch
 * exists and whether the title or the hint is shown. Taps go from the window to the bar, which
 * changes its own state and reports to a recording delegate. Frames are read after a layout pass,
 * and fades advance with the manual clock.
 */
#include "social/ZKSocialSharingBar.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/dispatch/ManualClock.h"
#include "platform/dispatch/PumpMain.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/uikit/UITouchDriver.h"
#include "platform/uikit/UIWindow.h"

namespace {

// Stores what the bar reports, in order, so that a test can compare whole sequences.
class RecordingDelegate : public ZKSocialSharingBarDelegate {
 public:
  // The bar learns from this mask which methods it may call. With 0 the selection report is left
  // out.
  uint64_t socialSharingBarDelegateAnswers() const override { return answers; }
  bool socialSharingBarShouldChangeContentsVisibility(ZKSocialSharingBar&, uint64_t visibility) override {
    asked.push_back(visibility);
    return allow;
  }
  void socialSharingBarDidSelectItemWithType(ZKSocialSharingBar& bar, uint64_t type, _ZKSocialSharingBarItemButton&,
                                             UIEvent* event) override {
    // The mask is read during the call, which shows whether the bar changed its state before
    // reporting.
    selected.push_back({type, bar.selectedItems(), event != nullptr});
  }
  void socialSharingBarDidSelectDisabledItemWithType(ZKSocialSharingBar&, uint64_t type, _ZKSocialSharingBarItemButton&,
                                                     UIEvent* event) override {
    // The middle field is fixed at 0 here and says nothing about the bar's selection.
    disabled.push_back({type, 0, event != nullptr});
  }
  struct Report {
    uint64_t type;
    uint64_t selectedItems;
    bool hadEvent;
    // Lets whole vectors of reports be compared in one expectation.
    bool operator==(const Report&) const = default;
  };
  uint64_t answers = 7;
  bool allow = true;
  std::vector<uint64_t> asked;
  std::vector<Report> selected;
  std::vector<Report> disabled;
};

class ZKSocialSharingBarTest : public ::testing::Test {
 public:
  // The bar must be in a visible window before layout: the taps are aimed in window coordinates,
  // and the frames hold only once the layout has run.
  void SetUp() override {
    window->makeKeyAndVisible();
    window->addSubview(bar);
    bar->setDelegate(delegate);
    layout();
  }
  void layout() {
    window->layoutIfNeeded();
    pumpMainUntilIdle();
  }
  // Taps are given in the window's coordinates, so the centre is converted from the view's own
  // bounds.
  CGPoint centreOf(UIView& view) {
    return view.convertPointToView({CGRectGetMidX(view.bounds()), CGRectGetMidY(view.bounds())}, window.get());
  }
  // The badge lies beside its toggle as a child of the bar, and not inside the button. Being shown
  // means being in the bar; a hidden badge has been taken out of it.
  bool badgeShown(uint64_t type) {
    Ref<_ZKSocialSharingBarItemButton> button = bar->itemButton(type);
    return button && button->checkBadgeView() && button->checkBadgeView()->superview().get() == bar.get();
  }

  ScopedDeviceProfile phone{"iphone-4.7"};
  ScopedManualClock clock;
  Ref<UIWindow> window = UIWindow::create();
  // The tests rely on this size: toggles 30 points high in a bar of 44 sit at (44 - 30) / 2 = 7,
  // and the trailing edge is at 355 in the bar's own coordinates.
  Ref<ZKSocialSharingBar> bar = ZKSocialSharingBar::create({10, 100, 355, 44});
  Ref<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
};

TEST_F(ZKSocialSharingBarTest, ANewBarShowsTheTitleThreeTogglesAndThePublicSwitch) {
  EXPECT_EQ(bar->allowedItems(), 7u);
  EXPECT_EQ(bar->enabledItems(), 7u);
  EXPECT_EQ(bar->selectedItems(), 0u);
  EXPECT_EQ(bar->contentsVisibility(), 1u);
  EXPECT_EQ(bar->titleLabel()->text(), "Also share to");
  EXPECT_EQ(bar->titleLabel()->alpha(), 1);
  EXPECT_EQ(bar->hintLabel()->alpha(), 0);
  for (uint64_t type : {0, 1, 2}) {
    ASSERT_NE(bar->itemButton(type), nullptr);
    EXPECT_EQ(bar->itemButton(type)->frame().size, (CGSize{30, 30}));
    EXPECT_FALSE(bar->itemButton(type)->isSelected());
  }
  ASSERT_NE(bar->contentsVisibilityButton(), nullptr);
  EXPECT_FALSE(bar->contentsVisibilityButton()->isSelected());
  // Toggles in order after the title, 7 points apart; the switch at the end.
  const CGRect title = bar->titleLabel()->frame();
  EXPECT_EQ(bar->itemButton(0)->frame().origin.x, CGRectGetMaxX(title) + 5);
  EXPECT_EQ(bar->itemButton(1)->frame().origin.x, CGRectGetMaxX(bar->itemButton(0)->frame()) + 7);
  EXPECT_EQ(CGRectGetMaxX(bar->contentsVisibilityButton()->frame()), 355);
  EXPECT_EQ(bar->itemButton(0)->frame().origin.y, 7);
  EXPECT_EQ(bar->itemButton(0)->layer()->cornerRadius(), 5);
}

TEST_F(ZKSocialSharingBarTest, ADisabledItemHidesItsCheckButKeepsItsBit) {
  // 5 is 1 + 4, so types 0 and 2 are selected.
  bar->setSelectedItems(5);
  layout();
  EXPECT_TRUE(bar->itemButton(2)->isSelected());
  EXPECT_TRUE(badgeShown(2));
  // The badge sits over the toggle's lower trailing corner, 4 points out.
  const CGRect toggle = bar->itemButton(2)->frame();
  const CGRect badge = bar->itemButton(2)->checkBadgeView()->frame();
  EXPECT_EQ(badge.size, (CGSize{12, 12}));
  EXPECT_EQ(CGRectGetMaxX(badge), CGRectGetMaxX(toggle) + 4);
  EXPECT_EQ(CGRectGetMaxY(badge), CGRectGetMaxY(toggle) + 4);

  // 3 leaves types 0 and 1 enabled and turns type 2 off. Its selection bit survives, so the check
  // returns when the toggle is enabled again; a caller reading selectedItems() still sees the bit
  // meanwhile.
  bar->setEnabledItems(3);
  EXPECT_FALSE(bar->itemButton(2)->isEnabled());
  EXPECT_FALSE(bar->itemButton(2)->isSelected());
  EXPECT_FALSE(badgeShown(2));
  EXPECT_EQ(bar->selectedItems(), 5u);
  bar->setEnabledItems(7);
  EXPECT_TRUE(bar->itemButton(2)->isSelected());
  EXPECT_TRUE(badgeShown(2));
}

TEST_F(ZKSocialSharingBarTest, WithoutTogglesTheTitleEndsAtTheSwitch) {
  bar->setAllowedItems(0);
  layout();
  // A type that is not allowed has no button at all, so itemButton() may return null and must be
  // checked.
  for (uint64_t type : {0, 1, 2}) EXPECT_EQ(bar->itemButton(type), nullptr);
  EXPECT_LE(CGRectGetMaxX(bar->titleLabel()->frame()), bar->contentsVisibilityButton()->frame().origin.x);
  // Visibility 0 removes the switch as well, and the title may then use the full width of the bar.
  bar->setContentsVisibility(0);
  layout();
  EXPECT_EQ(bar->contentsVisibilityButton(), nullptr);
  EXPECT_LE(CGRectGetMaxX(bar->titleLabel()->frame()), 355);
  // Allowed again, the toggles come back without their old selection state lost.
  bar->setAllowedItems(2);
  layout();
  EXPECT_EQ(bar->itemButton(0), nullptr);
  EXPECT_NE(bar->itemButton(1), nullptr);
}

TEST_F(ZKSocialSharingBarTest, PrivateShowsTheHintAtOnceAndUnknownValuesStop) {
  // Setting the value from code does not animate: the alphas are final although the clock has not
  // moved.
  bar->setContentsVisibility(2);
  EXPECT_TRUE(bar->contentsVisibilityButton()->isSelected());
  EXPECT_EQ(bar->titleLabel()->alpha(), 0);
  EXPECT_EQ(bar->hintLabel()->alpha(), 1);
  EXPECT_EQ(bar->itemButton(0)->alpha(), 0);
  // The death test runs the call in a child process, so the bar in this one is not affected. The
  // expected text is a regular expression, hence the escaped full stop.
  EXPECT_DEATH(bar->setContentsVisibility(3), "!!! ZKFatal: Unrecognized contents visibility 3\\.");
}

TEST_F(ZKSocialSharingBarTest, TheSwitchAsksTheDelegateAndARefusalKeepsThePublicState) {
  UITouchDriver touch(window, clock.clock());
  delegate->allow = false;
  touch.tap(centreOf(*bar->contentsVisibilityButton()));
  // The delegate is asked with the value the bar is about to take, 2 when it is public, and before
  // anything changes. A refusal therefore needs no undoing.
  EXPECT_EQ(delegate->asked, std::vector<uint64_t>{2});
  EXPECT_EQ(bar->contentsVisibility(), 1u);
  EXPECT_FALSE(bar->contentsVisibilityButton()->isSelected());

  delegate->allow = true;
  touch.tap(centreOf(*bar->contentsVisibilityButton()));
  EXPECT_EQ(bar->contentsVisibility(), 2u);
  // The fade runs on the clock: half-way the hint is still coming in.
  clock.clock().advance(0.1);
  pumpMainUntilIdle();
  // The presentation layer holds the value on screen during a fade, while the view's own alpha
  // already has the final one.
  EXPECT_GT(bar->hintLabel()->layer()->presentationLayer()->opacity(), 0);
  EXPECT_LT(bar->hintLabel()->layer()->presentationLayer()->opacity(), 1);
  clock.clock().advance(0.3);
  pumpMainUntilIdle();
  EXPECT_EQ(bar->titleLabel()->alpha(), 0);
  touch.tap(centreOf(*bar->contentsVisibilityButton()));
  // The first 2 was refused and the second allowed; from the private state the switch then
  // proposes 1.
  EXPECT_EQ(delegate->asked, (std::vector<uint64_t>{2, 2, 1}));
  EXPECT_EQ(bar->contentsVisibility(), 1u);
}

TEST_F(ZKSocialSharingBarTest, TappingATogglesTwiceSetsAndClearsItsBitAndReportsBoth) {
  UITouchDriver touch(window, clock.clock());
  touch.tap(centreOf(*bar->itemButton(1)));
  touch.wait(0.5);
  touch.tap(centreOf(*bar->itemButton(1)));
  // Type 1 has the bit 2. The first report already contains it and the second no longer does, so
  // the bar updates the mask before it calls the delegate.
  const std::vector<RecordingDelegate::Report> expected = {{1, 2, true}, {1, 0, true}};
  EXPECT_EQ(delegate->selected, expected);
  EXPECT_EQ(bar->selectedItems(), 0u);
  // A delegate that does not answer the method is not asked.
  delegate->answers = 0;
  // The delegate is taken away and set again after its mask has changed, so that the bar takes up
  // the new answers.
  bar->setDelegate(nullptr);
  bar->setDelegate(delegate);
  touch.wait(0.5);
  touch.tap(centreOf(*bar->itemButton(0)));
  EXPECT_EQ(delegate->selected.size(), 2u);
  // The selection changes even when nobody is told about it.
  EXPECT_EQ(bar->selectedItems(), 1u);
}

TEST_F(ZKSocialSharingBarTest, TapsAroundADisabledToggleAreReported) {
  // Only type 0 stays enabled, which leaves two disabled toggles to be hit.
  bar->setEnabledItems(1);
  layout();
  UITouchDriver touch(window, clock.clock());
  const CGPoint weibo = centreOf(*bar->itemButton(2));
  const CGRect weiboFrame = bar->itemButton(2)->convertRectToView(bar->itemButton(2)->bounds(), window.get());
  // 5 points below the toggle is in its 44-point area; 10 points is not.
  touch.tap({weibo.x, CGRectGetMaxY(weiboFrame) + 5});
  touch.wait(0.5);
  touch.tap({weibo.x, CGRectGetMaxY(weiboFrame) + 10});
  touch.wait(0.5);
  ASSERT_EQ(delegate->disabled.size(), 1u);
  // Such a report comes without an event, unlike those of enabled toggles, so a delegate must
  // accept null there.
  EXPECT_EQ(delegate->disabled[0], (RecordingDelegate::Report{2, 0, false}));
  // Every disabled toggle is tried, not only the first.
  const CGPoint wechat = centreOf(*bar->itemButton(1));
  touch.tap(wechat);
  touch.wait(0.5);
  ASSERT_EQ(delegate->disabled.size(), 2u);
  EXPECT_EQ(delegate->disabled[1].type, 1u);
  EXPECT_TRUE(delegate->selected.empty());
  // The area is given in the bar's coordinates, the same as the toggle's frame.
  EXPECT_EQ(ZKSocialSharingBar::hitAreaOfButton(*bar->itemButton(2)),
            CGRectInset(bar->itemButton(2)->frame(), -7, -7));
}

TEST_F(ZKSocialSharingBarTest, TheDarkStyleRecoloursTheToggles) {
  bar->setSelectedItems(1);
  bar->setStyle(1);
  // Type 0 is selected and type 1 is not, so the two buttons show both looks of the style.
  const CGColor selectedBackground = bar->itemButton(0)->backgroundColor()->CGColor();
  // Colour components run from 0 to 1, so they are scaled and rounded before the comparison; exact
  // fractions would be fragile.
  EXPECT_EQ(std::lround(selectedBackground.red * 255), 52);
  EXPECT_EQ(bar->itemButton(0)->layer()->borderWidth(), 1);
  const CGColor border = bar->itemButton(1)->layer()->borderColor();
  EXPECT_EQ(std::lround(border.red * 255), 34);
  EXPECT_EQ(bar->itemButton(1)->layer()->borderWidth(), 0.5);
  EXPECT_EQ(std::lround(bar->itemButton(1)->backgroundColor()->CGColor().red * 255), 44);
}

}  // namespace
