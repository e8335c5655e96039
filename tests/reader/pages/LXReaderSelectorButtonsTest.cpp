/*
 * Checks the two kinds of selector button, the pill for a reading style and the row for a font
 * size: their badge, disabled colours and titles. A title needs a font, which a button gets either
 * from the class-wide settings once it is in a window or from a font descriptor set by hand. Tests
 * of looks therefore use the window helper, while the title test stays outside a window. Badge
 * layers come and go in the layout pass, so layout has to run before they are examined.
 */
#include <gtest/gtest.h>

#include "platform/foundation/DeviceProfile.h"
#include "platform/uikit/UIWindow.h"
#include "reader/core/styles/LXReaderStylePresets.h"
#include "reader/pages/LXReaderSelectorButtons.h"
#include "ui/look/ZKUIInterface.h"

namespace {

// Takes a level from 0 to 255 and scales it to the 0 to 1 range that UIColor expects; 136 becomes
// about 0.533.
Ref<UIColor> grey(double level) { return UIColor::colorWithRed(level / 255, level / 255, level / 255, 1); }

// Buttons in a window take the class-wide font and badge image.
struct ButtonsInWindow {
  // The window is made in the body, after the profile member has been set up, so it takes the size
  // of that device.
  ButtonsInWindow() {
    window = UIWindow::create();
    window->makeKeyAndVisible();
  }
  template <class B>
  Ref<B> show(const Ref<B>& button) {
    window->addSubview(button);
    window->layoutIfNeeded();
    return button;
  }
  ScopedDeviceProfile profile{"iphone-4.7"};
  Ref<UIWindow> window;
};

TEST(LXReaderSelectorButtonsTest, BadgeSitsAtTheRightEndWithEqualMargins) {
  ButtonsInWindow shown;
  auto pill = shown.show(LXReaderStyleSelectorButton::create(CGRectMake(0, 0, 120, 40), 1));
  auto row = shown.show(LXReaderFontSizeSelectorButton::create(CGRectMake(0, 50, 200, 45), 2));
  for (LXReaderButton* button : {static_cast<LXReaderButton*>(pill.get()), static_cast<LXReaderButton*>(row.get())}) {
    EXPECT_TRUE(button->currentAttributedTitle());
  }
  EXPECT_EQ(pill->selectionIndicatorImage(), UIImage::imageNamed("ic_checkmark_s"));
  pill->setShowsSelectionIndicator(true);
  row->setShowsSelectionIndicator(true);
  // Setting the flag does not build the badge by itself; the layer exists after this pass.
  shown.window->layoutIfNeeded();
  ASSERT_TRUE(pill->selectorLayer().selectionIndicatorLayer());
  ASSERT_TRUE(row->selectorLayer().selectionIndicatorLayer());
  // The margin is half the height left over by the 30-point badge. The pill has (40 - 30) / 2 = 5,
  // so x is 120 - 30 - 5 = 85. The row has 7.5, which becomes 8, so x is 200 - 30 - 8 = 162.
  EXPECT_EQ(pill->selectorLayer().selectionIndicatorLayer()->frame(), CGRectMake(85, 5, 30, 30));
  EXPECT_EQ(row->selectorLayer().selectionIndicatorLayer()->frame(), CGRectMake(162, 8, 30, 30));
  const auto& image = pill->selectorLayer().selectionIndicatorLayer()->indicatorImageLayer();
  EXPECT_FALSE(image->isHidden());
  EXPECT_EQ(image->frame().size, UIImage::imageNamed("ic_checkmark_s")->size());

  // Off removes the badge; a new image while it is off lays nothing out.
  pill->setShowsSelectionIndicator(false);
  shown.window->layoutIfNeeded();
  EXPECT_FALSE(pill->selectorLayer().selectionIndicatorLayer());
  pill->setSelectionIndicatorImage(UIImage::imageNamed("ic_checkmark_tiny"));
  EXPECT_FALSE(pill->layer()->needsLayout());
}

TEST(LXReaderSelectorButtonsTest, DisabledLooks) {
  ButtonsInWindow shown;
  auto light = shown.show(LXReaderStyleSelectorButton::create(CGRectMake(0, 0, 120, 40), 0));
  auto dark = shown.show(LXReaderStyleSelectorButton::create(CGRectMake(0, 50, 120, 40), 1));
  auto row = shown.show(LXReaderFontSizeSelectorButton::create(CGRectMake(0, 100, 200, 45), 0));
  EXPECT_TRUE(light->currentForegroundColor()->isEqual(*zk_blackColor()));
  for (const Ref<LXReaderButton>& button : std::vector<Ref<LXReaderButton>>{light, dark, row}) button->setEnabled(false);
  EXPECT_TRUE(light->currentForegroundColor()->isEqual(*grey(136)));
  EXPECT_TRUE(dark->currentForegroundColor()->isEqual(*grey(118)));
  // Unlike the two pills, the row keeps its blue when disabled.
  EXPECT_TRUE(row->currentForegroundColor()->isEqual(*zk_blueColor()));
  EXPECT_EQ(light->layer()->borderWidth(), 0.5);
}

TEST(LXReaderSelectorButtonsTest, TitlesFollowTheFontDescriptor) {
  auto row = LXReaderFontSizeSelectorButton::create(CGRectMake(0, 0, 200, 45), 3);
  EXPECT_FALSE(row->currentAttributedTitle());
  auto descriptor = LXReaderStylePresets::sharedPresets().UIFontDescriptorWithTraitName(
      "ui-default", LXReaderStyleFontSymbolicTraitRegular);
  row->setFontDescriptor(descriptor);
  auto title = row->currentAttributedTitle();
  ASSERT_TRUE(title);
  EXPECT_EQ(title->string(), "Extra Large");
  EXPECT_EQ(title->attributeAtIndexAs<UIFont>(NSFontAttributeName, 0)->pointSize(), 24);
  auto stored = row->attributedTitleForState(UIControlStateNormal);
  // Setting the same descriptor again must leave the title text as it was; a null descriptor then
  // removes the title.
  row->setFontDescriptor(descriptor);
  EXPECT_EQ(row->attributedTitleForState(UIControlStateNormal)->string(), stored->string());
  row->setFontDescriptor(nullptr);
  EXPECT_FALSE(row->currentAttributedTitle());
}

// The pill has styles 0 and 1, so 2 stops it in create. The row is also given a descriptor, since
// without one, and outside a window, it would have no title to build.
TEST(LXReaderSelectorButtonsDeathTest, UnknownStylesStop) {
  EXPECT_DEATH(LXReaderStyleSelectorButton::create(CGRectZero, 2), "Unrecognized button style 2.");
  EXPECT_DEATH(
      {
        auto row = LXReaderFontSizeSelectorButton::create(CGRectZero, 4);
        row->setFontDescriptor(LXReaderStylePresets::sharedPresets().UIFontDescriptorWithTraitName(
            "ui-default", LXReaderStyleFontSymbolicTraitRegular));
      },
      "Unrecognized button style 4.");
}

}  // namespace
