/*
 * Checks the round selection indicator: which image it shows for its enabled and selected state,
 * how its outline and shadow fit the pixel grid, and how it takes its colours from the theme of
 * the view around it. State changes are read back directly from the image view, while the geometry
 * and theme tests put the indicator into a window first.
 */
#include "ui/controls/ZKSelectionIndicatorView.h"

#include <gtest/gtest.h>

#include "platform/foundation/DeviceProfile.h"
#include "platform/uikit/UIWindow.h"
#include "ui/ZKKitInstall.h"
#include "ui/look/ZKUIInterface.h"

namespace {

class ZKSelectionIndicatorViewTest : public ::testing::Test {
 protected:
  void SetUp() override { ZKKitInstall(); }
};

TEST_F(ZKSelectionIndicatorViewTest, ImageFollowsEnabledAndSelected) {
  auto indicator = ZKSelectionIndicatorView::create();
  EXPECT_TRUE(indicator->isEnabled());
  EXPECT_FALSE(indicator->isSelected());
  EXPECT_EQ(indicator->intrinsicContentSize(), (CGSize{25, 25}));
  Ref<UIImage> unchecked = UIImage::imageNamed("ic_unchecked");
  Ref<UIImage> checked = UIImage::imageNamed("ic_checked");
  // Without these two checks a missing image would be null, and the comparison with an empty image
  // view would pass for the wrong reason.
  ASSERT_TRUE(unchecked);
  ASSERT_TRUE(checked);
  EXPECT_EQ(indicator->imageView()->image(), unchecked);
  EXPECT_EQ(indicator->imageView()->frame().size, unchecked->size());

  indicator->setSelected(true);
  EXPECT_EQ(indicator->imageView()->image(), checked);
  // Disabling removes the image but keeps the selected state, so enabling again brings the checked
  // image back.
  indicator->setEnabled(false);
  EXPECT_EQ(indicator->imageView()->image(), nullptr);
  indicator->setEnabled(true);
  EXPECT_EQ(indicator->imageView()->image(), checked);

  // The same value leaves the image view alone.
  indicator->imageView()->setImage(nullptr);
  // The image was cleared by hand above. If setting the same value refreshed the view, the checked
  // image would reappear.
  indicator->setSelected(true);
  EXPECT_EQ(indicator->imageView()->image(), nullptr);
}

TEST_F(ZKSelectionIndicatorViewTest, RoundInWholePixelsWithAPixelShadow) {
  struct Row {
    const char* profile;
    // Half of 25 points is 12.5. At two pixels a point that is 25 whole pixels; at three it is
    // 37.5, rounded up to 38, hence 38 / 3. Both shadow radii come to three pixels: 1.5 * 2 and 1
    // * 3.
    double radius, shadow;
  } rows[] = {{"iphone-4.7", 12.5, 1.5}, {"iphone-5.5", 38.0 / 3, 1}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.profile);
    // The profile must be in force before the window and the indicator are created, and it
    // outlives both of them within each pass.
    ScopedDeviceProfile profile(row.profile);
    Ref<UIWindow> window = UIWindow::create();
    auto indicator = ZKSelectionIndicatorView::create(CGRectMake(10, 10, 25, 25));
    window->addSubview(indicator);
    window->layoutIfNeeded();
    EXPECT_DOUBLE_EQ(indicator->layer()->cornerRadius(), row.radius);
    EXPECT_DOUBLE_EQ(indicator->layer()->shadowRadius(), row.shadow);
    EXPECT_EQ(indicator->layer()->shadowOpacity(), 1);
    EXPECT_EQ(indicator->layer()->shadowOffset(), CGSizeZero);
    EXPECT_TRUE(indicator->layer()->shadowPath().has_value());
    EXPECT_TRUE(indicator->layer()->animationKeys().empty());
    // Centred by constraints.
    EXPECT_NEAR(CGRectGetMidX(indicator->imageView()->frame()), 12.5, 0.5);
    EXPECT_NEAR(CGRectGetMidY(indicator->imageView()->frame()), 12.5, 0.5);
  }
}

TEST_F(ZKSelectionIndicatorViewTest, ColoursFollowTheThemeAndTouchesPassThrough) {
  Ref<UIWindow> window = UIWindow::create();
  Ref<UIView> row = UIView::create(CGRectMake(0, 0, 300, 44));
  window->addSubview(row);
  // The theme is set on the parent only, so the indicator has to inherit it when it is added.
  zk_setThemeStyle(*row, ZKThemeStyleDark);
  auto indicator = ZKSelectionIndicatorView::create(CGRectMake(10, 10, 25, 25));
  row->addSubview(indicator);
  EXPECT_EQ(indicator->backgroundColor(), zk_darkBackgroundColor());
  EXPECT_EQ(indicator->layer()->shadowColor(), CGColor::gray(0.4, 1));

  // Changing the parent's theme later must recolour an indicator that is already in place.
  zk_setThemeStyle(*row, ZKThemeStyleLight);
  EXPECT_EQ(indicator->backgroundColor(), zk_lightBackgroundColor());
  EXPECT_EQ(indicator->layer()->shadowColor(), zk_grayColor()->CGColor());

  // The point lies inside the indicator, which spans 10 to 35 both ways, yet the hit goes to the
  // row beneath it.
  EXPECT_EQ(row->hitTest({20, 20}, nullptr), row.get());
}

}  // namespace
