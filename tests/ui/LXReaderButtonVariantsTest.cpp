/*
 * Checks three button classes built on LXReaderButton: their colours per kind and style, insets,
 * corner radius, border and key-value notifications, and the fatal stop on unknown values. Colours
 * can be read right after a setter, but radius, separator frame and title layer come from a layout
 * pass, so those tests set a title, lay out the button's layer and then read geometry. The fixture
 * pins one phone profile for the whole test body, while the death tests run without it.
 */
#include <gtest/gtest.h>

#include "platform/foundation/DeviceProfile.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIGraphics.h"
#include "ui/controls/LXReaderBorderedButton.h"
#include "ui/controls/LXReaderMotherfuckingButton.h"
#include "ui/controls/LXReaderOverlayButton.h"
#include "ui/look/ZKUIInterface.h"

namespace {

// Channels are 0 to 255 and alpha is 0 to 1, so 52 becomes 52 / 255, about 0.204.
CGColor buttonRgb(int r, int g, int b, double a = 1) { return {r / 255.0, g / 255.0, b / 255.0, a}; }

// The null check returns from this helper only, before the colour is dereferenced; the calling
// test records the failure and carries on. Components are compared with a small tolerance because
// they come from divisions.
void expectColor(const Ref<UIColor>& color, CGColor expected) {
  ASSERT_TRUE(color);
  CGColor c = color->CGColor();
  EXPECT_NEAR(c.red, expected.red, 1e-6);
  EXPECT_NEAR(c.green, expected.green, 1e-6);
  EXPECT_NEAR(c.blue, expected.blue, 1e-6);
  EXPECT_NEAR(c.alpha, expected.alpha, 1e-6);
}

void expectColor(CGColor c, CGColor expected) { expectColor(UIColor::colorWithCGColor(c), expected); }

// The layer is marked first because layoutIfNeeded does nothing on a layer that isn't waiting for
// layout. The button needs no window for this.
void layOutButtonLayer(LXReaderButton& button) {
  button.layer()->setNeedsLayout();
  button.layer()->layoutIfNeeded();
}

Ref<NSAttributedString> titleAt14Points(const char* s) {
  return NSAttributedString::create(s, {{NSFontAttributeName, Ref<NSObject>(UIFont::systemFontOfSize(14))}});
}

class LXReaderButtonVariantsTest : public ::testing::Test {
 protected:
  // As a member, the profile is in place before a test body creates its first button and stays
  // until the fixture is destroyed.
  ScopedDeviceProfile phone_{"iphone-4.7"};
};

// The style changes only the outlined kind, whose background and border go dark in style 1 while
// its text stays blue. The filled kind has the same three colours in both styles, with a border
// that matches its background.
TEST_F(LXReaderButtonVariantsTest, BorderedColoursFollowKindAndStyle) {
  struct Row {
    LXReaderBorderedButtonKind kind;
    LXReaderStyleThemeStyleType style;
    CGColor foreground, background, border;
  } rows[] = {
      {LXReaderBorderedButtonKindOutlined, 0, zk_blueColor()->CGColor(), zk_whiteColor()->CGColor(), zk_lightGrayColor()->CGColor()},
      {LXReaderBorderedButtonKindOutlined, 1, zk_blueColor()->CGColor(), buttonRgb(52, 53, 53), buttonRgb(34, 34, 34)},
      {LXReaderBorderedButtonKindFilled, 0, zk_whiteColor()->CGColor(), zk_blueColor()->CGColor(), zk_blueColor()->CGColor()},
      {LXReaderBorderedButtonKindFilled, 1, zk_whiteColor()->CGColor(), zk_blueColor()->CGColor(), zk_blueColor()->CGColor()},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.kind) + "/" + std::to_string(row.style));
    auto button = LXReaderBorderedButton::create(CGRectMake(0, 0, 120, 40), row.kind);
    // The style is set after creation, so the colours read below must already be up to date
    // without a layout pass.
    button->setStyle(row.style);
    expectColor(button->foregroundColorForState(UIControlStateNormal), row.foreground);
    expectColor(button->backgroundColorForState(UIControlStateNormal), row.background);
    expectColor(button->layer()->borderColor(), row.border);
    // Only the background derives a highlighted colour.
    EXPECT_EQ(button->foregroundColorForState(UIControlStateHighlighted), button->foregroundColorForState(UIControlStateNormal));
    EXPECT_NE(button->backgroundColorForState(UIControlStateHighlighted), button->backgroundColorForState(UIControlStateNormal));
  }
}

TEST_F(LXReaderButtonVariantsTest, BorderedButtonIsAPillWithAPixelBorder) {
  // The odd height makes the rounding visible: half of 41 is 20.5, and the radius expected after
  // layout is 21.
  auto button = LXReaderBorderedButton::create(CGRectMake(0, 0, 120, 41), LXReaderBorderedButtonKindOutlined);
  EXPECT_EQ(button->contentEdgeInsets(), (UIEdgeInsets{8, 8, 8, 8}));
  EXPECT_EQ(button->imageEdgeInsets(), (UIEdgeInsets{0, 4, 0, 4}));
  EXPECT_EQ(button->titleEdgeInsets(), (UIEdgeInsets{0, 8, 0, 8}));
  button->setAttributedTitle(titleAt14Points("Buy"));
  layOutButtonLayer(*button);
  EXPECT_EQ(button->layer()->cornerRadius(), 21);
  EXPECT_EQ(button->layer()->borderWidth(), 0.5);
  ASSERT_TRUE(button->buttonLayer().titleLayer());
}

TEST_F(LXReaderButtonVariantsTest, BorderedChangesAreObservable) {
  auto button = LXReaderBorderedButton::create(CGRectMake(0, 0, 120, 40), LXReaderBorderedButtonKindOutlined);
  struct Watcher : NSObject {
    std::vector<std::string> keys;
    void observeValueForKeyPath(const std::string& key, NSObject*, const NSKeyValueChangeRecord&, void*) override {
      keys.push_back(key);
    }
  };
  // The button is handed a raw pointer to the watcher. The watcher is declared later and so
  // destroyed first, which is why the loop at the end must remove its registrations.
  auto watcher = std::make_shared<Watcher>();
  for (const char* key : {"style", "maskImage", "attributedTitle"}) button->addObserver(watcher.get(), key, 0, nullptr);
  button->setStyle(1);
  // Each setter is called twice with the same value, and the second call must send no
  // notification.
  button->setStyle(1);
  Ref<NSAttributedString> text = titleAt14Points("Retry");
  button->setAttributedTitle(text);
  button->setAttributedTitle(text);
  UIGraphicsBeginImageContext({4, 4});
  Ref<UIImage> image = UIGraphicsGetImageFromCurrentImageContext();
  UIGraphicsEndImageContext();
  button->setMaskImage(image);
  button->setMaskImage(image);
  // Three entries for six calls, in the order of the setters and not of the registrations.
  EXPECT_EQ(watcher->keys, (std::vector<std::string>{"style", "attributedTitle", "maskImage"}));
  EXPECT_EQ(button->attributedTitle(), text);
  EXPECT_EQ(button->maskImage(), image);
  EXPECT_EQ(button->valueForKey("style").asUInt64(), 1u);
  for (const char* key : {"style", "maskImage", "attributedTitle"}) button->removeObserver(watcher.get(), key);
}

TEST_F(LXReaderButtonVariantsTest, OverlayAlphaAndColours) {
  auto translucent = LXReaderOverlayButton::create(CGRectMake(0, 0, 80, 30), true);
  EXPECT_EQ(translucent->translucentAlphaValue(), 0.95);
  EXPECT_TRUE(translucent->isTranslucent());
  auto opaque = LXReaderOverlayButton::create(CGRectMake(0, 0, 80, 30), false);
  EXPECT_EQ(opaque->translucentAlphaValue(), 1.0);
  EXPECT_FALSE(opaque->isTranslucent());
  // Leaving out the last argument gives an opaque button.
  EXPECT_FALSE(LXReaderOverlayButton::create(CGRectMake(0, 0, 80, 30))->isTranslucent());

  CGColor white = zk_whiteColor()->CGColor();
  // Translucency shows in the background's alpha alone; the border checked below keeps alpha 1.
  white.alpha = 0.95;
  expectColor(translucent->backgroundColorForState(UIControlStateNormal), white);
  expectColor(translucent->foregroundColorForState(UIControlStateNormal), zk_blueColor()->CGColor());
  expectColor(translucent->layer()->borderColor(), zk_lightGrayColor()->CGColor());
  EXPECT_EQ(translucent->layer()->borderWidth(), 0.5);
  translucent->setStyle(1);
  // The alpha of 0.95 has to survive the switch to the dark background.
  expectColor(translucent->backgroundColorForState(UIControlStateNormal), buttonRgb(52, 53, 53, 0.95));
  expectColor(translucent->layer()->borderColor(), buttonRgb(34, 34, 34));
  translucent->setAttributedTitle(titleAt14Points("Share"), UIControlStateNormal);
  layOutButtonLayer(*translucent);
  EXPECT_EQ(translucent->layer()->cornerRadius(), 15);
}

TEST_F(LXReaderButtonVariantsTest, GreenButtonSeparatorFollowsTheTitleArea) {
  auto button = LXReaderMotherfuckingButton::create(CGRectMake(0, 0, 200, 40));
  EXPECT_EQ(button->contentsLayoutStrategy(), LXReaderButtonContentsLayoutStrategyLeading);
  button->setAttributedTitle(titleAt14Points("Aa"), UIControlStateNormal);
  layOutButtonLayer(*button);
  const Ref<CALayer>& separator = button->separatorOwningLayer().separatorLayer();
  // In a button 40 high, a top of 8 and a height of 24 leave 8 points below the separator as well.
  // The next layout shows how x depends on the title's right inset.
  EXPECT_EQ(separator->frame(), CGRectMake(196, 8, 0.5, 24));
  EXPECT_TRUE(button->showsSeparator());
  expectColor(*separator->backgroundColor(), zk_lightGrayColor()->CGColor());
  expectColor(button->foregroundColorForState(UIControlStateNormal), zk_greenColor()->CGColor());
  // The title starts right at the content's start plus its inset.
  EXPECT_EQ(button->buttonLayer().titleLayer()->frame().origin.x, 12);

  // The setter itself must mark the layer for layout, so layoutIfNeeded is called directly here
  // and not through the helper, which would hide a missing mark.
  button->setTitleEdgeInsets({0, 8, 0, 20});
  EXPECT_TRUE(button->layer()->needsLayout());
  button->layer()->layoutIfNeeded();
  // A right inset of 20 moves the separator 12 points left, from 196 to 184.
  EXPECT_EQ(separator->frame().origin.x, 184);

  button->setStyle(1);
  // Separator and border take the new style at once, with no layout in between.
  expectColor(*separator->backgroundColor(), buttonRgb(34, 34, 34));
  expectColor(button->layer()->borderColor(), buttonRgb(34, 34, 34));
  button->setShowsSeparator(false);
  EXPECT_FALSE(button->showsSeparator());
  EXPECT_TRUE(separator->isHidden());
}

// EXPECT_DEATH runs its statement in a child process and matches the message on stderr, so the
// buttons here are unchanged after each check. A bad kind stops creation, a bad style stops the
// setter. GoogleTest runs suites whose names end in DeathTest before the others.
TEST(LXReaderButtonVariantsDeathTest, UnknownStylesAndKindsStop) {
  EXPECT_DEATH(LXReaderBorderedButton::create(CGRectZero, 2), "!!! ZKFatal: Unrecognized kind 2\\.");
  auto bordered = LXReaderBorderedButton::create(CGRectZero, 0);
  EXPECT_DEATH(bordered->setStyle(2), "!!! ZKFatal: Unrecognized style 2\\.");
  auto overlay = LXReaderOverlayButton::create(CGRectZero, true);
  EXPECT_DEATH(overlay->setStyle(2), "!!! ZKFatal: Unrecgonized style 2\\.");
  auto green = LXReaderMotherfuckingButton::create();
  EXPECT_DEATH(green->setStyle(5), "!!! ZKFatal: Unrecognized style 5\\.");
}

}  // namespace
