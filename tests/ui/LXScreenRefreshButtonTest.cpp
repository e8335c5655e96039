/*
 * Checks the refresh button shared by error screens: its metrics per device, translated title,
 * corner radius and colours per theme. The metric table is tested directly by asset suffix, then
 * through buttons created under device profiles. Size, font and title are set on creation, the
 * radius follows layout, and the colours follow the style of the parent the button is added to.
 */
#include "ui/controls/LXScreenRefreshButton.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/ZKDeviceSpecificAsset.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIWindow.h"
#include "ui/ZKKitInstall.h"
#include "ui/controls/LXScreenButtonMetrics.h"
#include "ui/look/ZKColorUtilities.h"

namespace {

constexpr const char* kWorksListKey = "LXStoreWorksListViewController.refreshButton.title";

// The tolerance is one step of an 8-bit channel, as some of the colours are read back from image
// pixels. Alpha isn't compared.
void expectButtonColour(const ::CGColor& actual, const Ref<UIColor>& expected, const std::string& what) {
  ::CGColor want = expected->CGColor();
  EXPECT_NEAR(actual.red, want.red, 1 / 255.0) << what;
  EXPECT_NEAR(actual.green, want.green, 1 / 255.0) << what;
  EXPECT_NEAR(actual.blue, want.blue, 1 / 255.0) << what;
}

Ref<UIColor> rgb(int red, int green, int blue) { return UIColor::colorWithRed(red / 255.0, green / 255.0, blue / 255.0, 1); }

class LXScreenRefreshButtonTest : public ::testing::Test {
 protected:
  void SetUp() override { ZKKitInstall(); }
};

TEST_F(LXScreenRefreshButtonTest, TheMetricTableHasTwoColumnsOverTheSixDeviceClasses) {
  const struct {
    const char* suffix;
    // The values stand in the order in which they are checked below: width, height, image inset,
    // font size and error view gap.
    LXScreenButtonMetrics expected;
  } cases[] = {
      {"@2x", {260, 37, 10, 15, 37}},        {"-568h@2x", {260, 37, 10, 15, 37}}, {"-667h@2x", {262, 39, 12, 16, 39}},
      {"@3x", {262, 39, 12, 16, 39}},        {"~ipad", {262, 39, 12, 16, 39}},    {"~ipad@2x", {262, 39, 12, 16, 39}},
      {"(no match)", {260, 37, 10, 15, 37}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.suffix);
    LXScreenButtonMetrics m = LXScreenButtonMetrics::forSuffixes({c.suffix, ""});
    EXPECT_EQ(m.refreshButtonWidth, c.expected.refreshButtonWidth);
    EXPECT_EQ(m.refreshButtonHeight, c.expected.refreshButtonHeight);
    EXPECT_EQ(m.refreshImageRightInset, c.expected.refreshImageRightInset);
    EXPECT_EQ(m.refreshTitleFontSize, c.expected.refreshTitleFontSize);
    EXPECT_EQ(m.errorViewGap, c.expected.errorViewGap);
  }
}

TEST_F(LXScreenRefreshButtonTest, TheIntrinsicSizeIsTheDevicesWhateverTheTitle) {
  const struct {
    const char* device;
    CGSize size;
    double imageInset, fontSize;
  } devices[] = {
      {"iphone-4.7", {262, 39}, 12, 16}, {"iphone-4", {260, 37}, 10, 15}, {"iphone-3.5", {260, 37}, 10, 15},
      {"iphone-5.5", {262, 39}, 12, 16}, {"ipad", {262, 39}, 12, 16},
  };
  // The titles range from none at all to 5000 wide letters, so a size that depended on the text
  // would show up here.
  const std::string titles[] = {"", "Go", kWorksListKey, std::string(5000, 'W')};
  for (const auto& d : devices) {
    ScopedDeviceProfile profile{d.device};
    for (const std::string& title : titles) {
      // The trace keeps only the first 40 characters, so the longest title doesn't flood a failure
      // message.
      SCOPED_TRACE(std::string(d.device) + " / " + title.substr(0, 40));
      auto button = LXScreenRefreshButton::create(title);
      EXPECT_EQ(button->intrinsicContentSize(), d.size);
      EXPECT_EQ(button->imageEdgeInsets().right, d.imageInset);
      EXPECT_EQ(button->titleLabel()->font()->pointSize(), d.fontSize);
      EXPECT_TRUE(button->clipsToBounds());
      // One physical pixel: 0.5 points at a scale of 2, a third of a point at 3.
      EXPECT_EQ(button->layer()->borderWidth(), 1.0 / UIScreen::mainScreen()->scale());
    }
  }
}

TEST_F(LXScreenRefreshButtonTest, AMissingTranslationShowsTheKey) {
  ScopedDeviceProfile profile{"iphone-4.7"};
  EXPECT_EQ(LXScreenRefreshButton::create(kWorksListKey)->titleForState(UIControlStateNormal), "Reload");
  EXPECT_EQ(LXScreenRefreshButton::create("NoSuchScreen.refreshButton.title")->titleForState(UIControlStateNormal),
            "NoSuchScreen.refreshButton.title");
}

// The radius is set during layout, from the height the button then has. Of these heights 37 fixes
// the rounding rule: 18.5 must become 19, where rounding half to even would give 18. A height of
// 40.4 gives 20.2 and so 20.
TEST_F(LXScreenRefreshButtonTest, TheCornerRadiusIsHalfTheLaidOutHeightRoundedHalfAway) {
  ScopedDeviceProfile profile{"iphone-4.7"};
  const struct {
    double height, radius;
  } cases[] = {{39, 20}, {37, 19}, {40, 20}, {40.4, 20}, {0, 0}, {100, 50}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.height);
    auto button = LXScreenRefreshButton::create(kWorksListKey, {0, 0, 262, c.height});
    button->layoutIfNeeded();
    EXPECT_EQ(button->layer()->cornerRadius(), c.radius);
    // The new radius must apply at once, with no animation left on the layer.
    EXPECT_TRUE(button->layer()->animationKeys().empty());
  }
}

TEST_F(LXScreenRefreshButtonTest, TheColoursFollowTheStyle) {
  ScopedDeviceProfile profile{"iphone-4.7"};
  auto window = UIWindow::create();
  const struct {
    ZKThemeStyle style;
    Ref<UIColor> background, border, disabled;
  } cases[] = {
      {ZKThemeStyleDefault, rgb(255, 255, 255), rgb(0xDD, 0xDD, 0xDD), rgb(0xDD, 0xDD, 0xDD)},
      {ZKThemeStyleLight, rgb(255, 255, 255), rgb(0xDD, 0xDD, 0xDD), rgb(0xDD, 0xDD, 0xDD)},
      {ZKThemeStyleDark, rgb(52, 53, 53), rgb(34, 34, 34), rgb(0x66, 0x66, 0x66)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.style);
    auto parent = UIView::create({0, 0, 375, 667});
    // The parent has its style before the button joins it, so the button must pick the colours up
    // when it is added.
    zk_setThemeStyle(*parent, c.style);
    window->addSubview(parent);
    auto button = LXScreenRefreshButton::create(kWorksListKey);
    parent->addSubview(button);

    // The background is an image for each state, so its colour is read from a pixel.
    expectButtonColour(button->backgroundImageForState(UIControlStateNormal)->CGImage()->colorAt(0, 0), c.background,
                       "background");
    expectButtonColour(button->backgroundImageForState(UIControlStateHighlighted)->CGImage()->colorAt(0, 0),
                       zk_highlightedColor(c.background), "pressed background");
    expectButtonColour(button->layer()->borderColor(), c.border, "border");
    const Ref<UIColor> blue = rgb(0x77, 0xA4, 0xB3);
    // The blue is the same in every style, and its pressed tint is derived from it. Only the
    // disabled tint comes from the table.
    const std::pair<uint64_t, Ref<UIColor>> tints[] = {
        {UIControlStateNormal, blue},
        {UIControlStateHighlighted, zk_highlightedColor(blue)},
        {UIControlStateDisabled, c.disabled},
    };
    for (const auto& [state, tint] : tints) {
      expectButtonColour(button->titleColorForState(state)->CGColor(), tint, "title of state " + std::to_string(state));
      // Stops the test before a missing image is dereferenced. Only the size is compared with the
      // plain icon, since the button's image is expected per state.
      ASSERT_TRUE(button->imageForState(state));
      EXPECT_EQ(button->imageForState(state)->size(), UIImage::imageNamed("ic_refresh")->size());
    }
    // Takes this style's parent out of the shared window before the next row adds its own.
    parent->removeFromSuperview();
  }
}

}  // namespace
