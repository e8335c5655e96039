/*
 * Checks a bar background that is either a blur effect view or a nearly opaque tint. A dark colour
 * selects style 1 and the tint; a light colour or nil selects style 0 and the blur. Each switch
 * carries the caller's subviews over to the new content view, so contentView() has to be asked for
 * again after a change. Where the system has no effect classes, both styles are tints.
 */
#include "ui/bars/ZKBlurredBackgroundView.h"

#include <gtest/gtest.h>

#include "platform/foundation/DeviceProfile.h"
#include "platform/uikit/UIVisualEffectView.h"
#include "ui/look/ZKUIInterface.h"

namespace {

TEST(ZKBlurredBackgroundViewTest, DarkColourTintsAndLightOrNilBlursAgainKeepingContent) {
  Ref<ZKBlurredBackgroundView> backdrop = ZKBlurredBackgroundView::create(CGRectMake(0, 0, 100, 44));
  EXPECT_FALSE(backdrop->isOpaque());
  ASSERT_TRUE(backdrop->visualEffectView());
  // Held here so that the old effect view outlives the switch and can be asked whether it has left
  // its superview.
  Ref<UIVisualEffectView> firstEffect = backdrop->visualEffectView();
  auto blur = std::dynamic_pointer_cast<UIBlurEffect>(firstEffect->effect());
  ASSERT_TRUE(blur);
  EXPECT_EQ(blur->style(), UIBlurEffectStyleExtraLight);
  // The backdrop's own colour is clear in this form, so that nothing covers the blur.
  EXPECT_EQ(backdrop->backgroundColor()->alpha(), 0);
  Ref<UIView> a = UIView::create(), b = UIView::create();
  backdrop->contentView()->addSubview(a);
  backdrop->contentView()->addSubview(b);
  EXPECT_EQ(a->superview(), firstEffect->contentView());

  backdrop->setBackgroundColor(zk_darkBackgroundColor());
  EXPECT_EQ(backdrop->style(), 1u);
  EXPECT_FALSE(backdrop->visualEffectView());
  EXPECT_FALSE(firstEffect->superview());
  // Without an effect view the backdrop is its own content view.
  EXPECT_EQ(backdrop->contentView(), backdrop);
  EXPECT_TRUE(UIColorsEqual(backdrop->backgroundColor(), zk_darkBackgroundColor()->colorWithAlphaComponent(0.95)));
  // The subviews moved across in order, in front of nothing else.
  ASSERT_EQ(backdrop->subviews().size(), 2u);
  EXPECT_EQ(backdrop->subviews()[0], a);
  EXPECT_EQ(backdrop->subviews()[1], b);

  for (const Ref<UIColor>& light : {Ref<UIColor>(), UIColor::whiteColor()}) {
    // Goes dark first, since a light colour on a backdrop that is already light would rebuild
    // nothing and so move nothing.
    backdrop->setBackgroundColor(zk_darkBackgroundColor());
    backdrop->setBackgroundColor(light);
    EXPECT_EQ(backdrop->style(), 0u);
    ASSERT_TRUE(backdrop->visualEffectView());
    EXPECT_EQ(backdrop->backgroundColor()->alpha(), 0);
    const auto& moved = backdrop->visualEffectView()->contentView()->subviews();
    ASSERT_EQ(moved.size(), 2u);
    EXPECT_EQ(moved[0], a);
    EXPECT_EQ(moved[1], b);
  }
}

TEST(ZKBlurredBackgroundViewTest, TheSameStyleRebuildsNothingAndEveryChangeDoes) {
  Ref<ZKBlurredBackgroundView> backdrop = ZKBlurredBackgroundView::create();
  Ref<UIVisualEffectView> effect = backdrop->visualEffectView();
  // Style 0 is the starting value and white maps to it as well, so neither call is a change.
  backdrop->setStyle(0);
  backdrop->setBackgroundColor(UIColor::whiteColor());
  EXPECT_EQ(backdrop->visualEffectView(), effect);
  // Any style but 1 is light, yet a change of value rebuilds the effect view.
  backdrop->setStyle(7);
  ASSERT_TRUE(backdrop->visualEffectView());
  EXPECT_NE(backdrop->visualEffectView(), effect);
  // The replaced effect view is gone and does not stay behind the new one.
  EXPECT_EQ(backdrop->subviews().size(), 1u);
}

TEST(ZKBlurredBackgroundViewTest, WithoutTheEffectClassesBothStylesAreTints) {
  // A copy, so that the version can be changed without touching the named profile.
  DeviceProfile old = *DeviceProfile::named("iphone-4");
  old.systemVersion = "7.1";
  // In force before the backdrop is created, because the first form is chosen then. The blur
  // classes came with iOS 8.
  ScopedDeviceProfile profile(old);
  Ref<ZKBlurredBackgroundView> backdrop = ZKBlurredBackgroundView::create();
  EXPECT_FALSE(backdrop->visualEffectView());
  EXPECT_TRUE(UIColorsEqual(backdrop->backgroundColor(), zk_lightBackgroundColor()->colorWithAlphaComponent(0.95)));
  backdrop->setStyle(1);
  EXPECT_TRUE(UIColorsEqual(backdrop->backgroundColor(), zk_darkBackgroundColor()->colorWithAlphaComponent(0.95)));
}

}  // namespace
