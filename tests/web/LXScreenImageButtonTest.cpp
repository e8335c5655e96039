/*
 * Checks the picture buttons of the screens' bars: each role's picture, size and spoken label, and
 * tints that follow the style of whatever view the button sits in. Colours are judged from the
 * pixels of the finished images, so the tests see what is painted and not just what was set. The
 * fixture fixes the device and installs the kit before each test.
 */
#include "web/base/LXScreenImageButton.h"

#include <gtest/gtest.h>

#include "platform/foundation/DeviceProfile.h"
#include "platform/uikit/UIAccessibility.h"
#include "platform/uikit/UIWindow.h"
#include "ui/ZKKitInstall.h"
#include "ui/look/ZKColorUtilities.h"

namespace {

// The colour of the picture's first fully painted pixel.
::CGColor paintedColour(const Ref<UIImage>& image) {
  const CGImage& bitmap = *image->CGImage();
  // Pixels on the edge of a shape are partly transparent, so the search goes on to one with full
  // alpha, where the tint is unmixed.
  for (size_t y = 0; y < bitmap.height(); ++y)
    for (size_t x = 0; x < bitmap.width(); ++x)
      if (bitmap.colorAt(x, y).alpha >= 1) return bitmap.colorAt(x, y);
  ADD_FAILURE() << "no painted pixel";
  // ADD_FAILURE records the failure without leaving the function, so a colour still has to be
  // returned.
  return {};
}

void expectColour(const ::CGColor& actual, const Ref<UIColor>& expected, const char* what) {
  ::CGColor want = expected->CGColor();
  // Allows one step of an 8-bit channel, as the colour has been through a bitmap. Alpha is not
  // compared.
  EXPECT_NEAR(actual.red, want.red, 1 / 255.0) << what;
  EXPECT_NEAR(actual.green, want.green, 1 / 255.0) << what;
  EXPECT_NEAR(actual.blue, want.blue, 1 / 255.0) << what;
}

class LXScreenImageButtonTest : public ::testing::Test {
 protected:
  void SetUp() override { ZKKitInstall(); }
  // As a member it is built before SetUp runs, so the kit is installed with this device already in
  // force.
  ScopedDeviceProfile profile_{"iphone-4.7"};
};

TEST_F(LXScreenImageButtonTest, EachRoleShowsItsPictureAndTakesItsSize) {
  const struct {
    LXScreenButtonRole role;
    const char* image;
    // What a script or a listener finds it by; the store's bars name the others.
    const char* label;
  } cases[] = {
      {LXScreenButtonRole::Pop, "ic_back", "Back"},        {LXScreenButtonRole::Share, "ic_share", "Share"},
      {LXScreenButtonRole::Search, "ic_search", ""},       {LXScreenButtonRole::Category, "ic_category", ""},
      {LXScreenButtonRole::Cancellation, "ic_close", "Close"},
  };
  auto bar = UIView::create({0, 0, 375, 64});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.image);
    Ref<UIImage> picture = UIImage::imageNamed(c.image);
    ASSERT_TRUE(picture);
    auto button = LXScreenImageButton::create(c.role);
    // Checked before the button has a parent, because an owner may measure it for layout first;
    // the same size must hold after it is added.
    EXPECT_EQ(button->intrinsicContentSize(), picture->size()) << "sized before an owner places it";
    bar->addSubview(button);
    ASSERT_TRUE(button->imageForState(UIControlStateNormal));
    EXPECT_EQ(button->imageForState(UIControlStateNormal)->size(), picture->size());
    EXPECT_EQ(button->intrinsicContentSize(), picture->size());
    EXPECT_EQ(button->titleForState(UIControlStateNormal), "");
    // The role's picture is the foreground image, with no title and no background behind it.
    EXPECT_FALSE(button->backgroundImageForState(UIControlStateNormal));
    EXPECT_EQ(UIAccessibilityTextOfView(*button), c.label);
  }
}

TEST_F(LXScreenImageButtonTest, TheTintsFollowTheAncestorsStyle) {
  auto window = UIWindow::create();
  auto light = UIView::create({0, 0, 100, 100});
  auto dark = UIView::create({0, 0, 100, 100});
  zk_setThemeStyle(*dark, ZKThemeStyleDark);
  window->addSubview(light);
  window->addSubview(dark);
  // One button serves all the rows, so each row tests a change of ancestor and not a newly made
  // button.
  auto button = LXScreenImageButton::create(LXScreenButtonRole::Share);

  const struct {
    const char* what;
    Ref<UIView> parent;
    // 0x66 / 255 is 0.4, so the first and the last row expect the same grey. Coming back to it
    // shows that the tint is worked out again at every move, not just at the first.
    Ref<UIColor> disabled;
  } cases[] = {
      {"under a dark ancestor", dark, UIColor::colorWithRed(0.4, 0.4, 0.4, 1)},
      {"moved under a light one", light, UIColor::colorWithRed(0xDD / 255.0, 0xDD / 255.0, 0xDD / 255.0, 1)},
      {"back under the dark one", dark, UIColor::colorWithRed(0x66 / 255.0, 0x66 / 255.0, 0x66 / 255.0, 1)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Adding the button to another view takes it out of the previous one, and with that the style
    // it inherits changes.
    c.parent->addSubview(button);
    expectColour(paintedColour(button->imageForState(UIControlStateNormal)),
                 UIColor::colorWithRed(0x77 / 255.0, 0xA4 / 255.0, 0xB3 / 255.0, 1), "normal");
    expectColour(paintedColour(button->imageForState(UIControlStateHighlighted)),
                 zk_highlightedColor(UIColor::colorWithRed(0x77 / 255.0, 0xA4 / 255.0, 0xB3 / 255.0, 1)),
                 "highlighted");
    button->setEnabled(false);
    // currentImage depends on the state, so the button is disabled just before and enabled again
    // for the next row.
    expectColour(paintedColour(button->currentImage()), c.disabled, "disabled");
    button->setEnabled(true);
  }
}

}  // namespace
