/*
 * Checks how the two button classes pick their background for each state and how they space icon
 * and title. Colours are read from the layer right after each setter, so a change must take effect
 * at once and not at a later layout. The classes differ when the icon is removed, and the inset
 * tests fix that difference.
 */
#include <gtest/gtest.h>

#include "platform/foundation/DeviceProfile.h"
#include "ui/controls/LXDefaultButton.h"
#include "ui/controls/LXPrimaryButton.h"
#include "ui/look/ZKColorUtilities.h"
#include "ui/look/ZKUIInterface.h"

namespace {

// A layer without a background counts as clear, so the comparisons need no separate case for an
// unset colour.
CGColor backgroundOf(const UIView& view) { return view.layer()->backgroundColor().value_or(CGColor::clear()); }

TEST(LXPrimaryButtonTest, FilledWithItsColourAndGreyWhileDisabled) {
  auto button = LXPrimaryButton::create(CGRectMake(0, 0, 200, 44));
  EXPECT_EQ(button->titleColorForState(UIControlStateNormal), zk_whiteColor());
  EXPECT_EQ(button->titleLabel()->font()->pointSize(), UIFont::buttonFontSize());
  EXPECT_EQ(backgroundOf(*button), zk_blueColor()->CGColor());
  // The highlight colour is derived from the fill by zk_highlightedColor, so a button of another
  // colour gets its own shade.
  button->setHighlighted(true);
  EXPECT_EQ(backgroundOf(*button), zk_highlightedColor(zk_blueColor())->CGColor());
  button->setHighlighted(false);

  // Disabled: light grey, touched or not, and a new colour waits for enabling.
  button->setEnabled(false);
  EXPECT_EQ(backgroundOf(*button), zk_lightGrayColor()->CGColor());
  button->setHighlighted(true);
  EXPECT_EQ(backgroundOf(*button), zk_lightGrayColor()->CGColor());
  button->setHighlighted(false);
  // The colour is stored while disabled and shows only at setEnabled(true) below, so the setter
  // must not paint the layer directly.
  button->setPrimaryColor(zk_redColor());
  EXPECT_EQ(backgroundOf(*button), zk_lightGrayColor()->CGColor());
  button->setEnabled(true);
  EXPECT_EQ(backgroundOf(*button), zk_redColor()->CGColor());
}

TEST(LXPrimaryButtonTest, ImageWithNameSetsAGapAndNilResetsOnlyTheTitleInset) {
  auto button = LXPrimaryButton::create(CGRectMake(0, 0, 200, 44));
  button->setImageWithName("ic_close");
  ASSERT_TRUE(button->imageForState(UIControlStateDisabled));
  // Template rendering lets the icon take a tint colour instead of its own pixels' colour.
  EXPECT_EQ(button->imageForState(UIControlStateNormal)->renderingMode(), UIImageRenderingModeAlwaysTemplate);
  // The 10 points are given on both sides of the gap: the title moves right by its left inset and
  // the icon left by its right inset.
  EXPECT_EQ(button->titleEdgeInsets(), (UIEdgeInsets{0, 10, 0, 0}));
  EXPECT_EQ(button->imageEdgeInsets(), (UIEdgeInsets{0, 0, 0, 10}));
  button->setImageWithName(std::nullopt);
  EXPECT_EQ(button->titleEdgeInsets(), UIEdgeInsetsZero);
  EXPECT_EQ(button->imageEdgeInsets(), (UIEdgeInsets{0, 0, 0, 10}));
  // The name alone is dropped here: the icon stays set, unlike in LXDefaultButton, where nil
  // clears it.
  EXPECT_TRUE(button->imageForState(UIControlStateNormal));
}

TEST(LXDefaultButtonTest, ThemeRecoloursAtOnceAndTouchesHighlight) {
  ScopedDeviceProfile phone("iphone-4.7");
  auto button = LXDefaultButton::create(CGRectMake(0, 0, 200, 44));
  EXPECT_EQ(button->titleColorForState(UIControlStateNormal), zk_blueColor());
  EXPECT_EQ(button->textIconInset(), 8);
  EXPECT_EQ(backgroundOf(*button), zk_whiteColor()->CGColor());
  EXPECT_EQ(button->layer()->borderColor(), zk_lightGrayColor()->CGColor());
  button->setCornerRadius(4);
  EXPECT_EQ(button->layer()->borderWidth(), 0.5);

  button->setThemeStyle(LXColorThemeDark);
  // Held by value, so it can be compared again after the highlight has come and gone.
  const CGColor dark = lx_defaultButtonBackgroundColorForTheme(LXColorThemeDark)->CGColor();
  EXPECT_EQ(backgroundOf(*button), dark);
  EXPECT_EQ(button->layer()->borderColor(), lx_defaultButtonBorderColorForTheme(LXColorThemeDark)->CGColor());
  button->setHighlighted(true);
  EXPECT_EQ(backgroundOf(*button), zk_highlightedColor(lx_defaultButtonBackgroundColorForTheme(LXColorThemeDark))->CGColor());
  button->setHighlighted(false);
  EXPECT_EQ(backgroundOf(*button), dark);
}

TEST(LXDefaultButtonTest, IconInsetsFollowTheGapAndNilKeepsTheImageInset) {
  auto button = LXDefaultButton::create(CGRectMake(0, 0, 200, 44));
  button->setTextIconInset(5);
  // The gap of 5 is only remembered for now; it reaches the insets once there is an icon to keep
  // away from the title.
  EXPECT_EQ(button->titleEdgeInsets(), UIEdgeInsetsZero);  // no icon yet
  button->setImageWithName("ic_close");
  EXPECT_EQ(button->imageEdgeInsets(), (UIEdgeInsets{0, 0, 0, 5}));
  EXPECT_EQ(button->titleEdgeInsets(), (UIEdgeInsets{0, 5, 0, 0}));
  EXPECT_EQ(button->imageView()->tintColor(), zk_blueColor());
  // With an icon in place a new gap is applied directly, without setting the image again.
  button->setTextIconInset(12);
  EXPECT_EQ(button->titleEdgeInsets(), (UIEdgeInsets{0, 12, 0, 0}));
  button->setTintColor(zk_redColor());
  EXPECT_EQ(button->imageView()->tintColor(), zk_redColor());

  button->setImageWithName(std::nullopt);
  EXPECT_EQ(button->imageForState(UIControlStateNormal), nullptr);
  EXPECT_EQ(button->imageForState(UIControlStateHighlighted), nullptr);
  EXPECT_EQ(button->titleEdgeInsets(), UIEdgeInsetsZero);
  // The 12 from the last gap stays on the image side, while the title returns to zero so that it
  // is centred without an icon.
  EXPECT_EQ(button->imageEdgeInsets(), (UIEdgeInsets{0, 0, 0, 12}));
}

}  // namespace
