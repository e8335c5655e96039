/*
 * Checks the button's layout, the values it works out for each control state, its touch area and
 * its selection behaviour. Layout tests force a pass on the button's layer and then read the
 * frames of the image and title layers, which come into being during that pass. State tests read
 * colours, masks and titles back through the ForState getters, where highlighted values are
 * derived or fall back. Touch tests need a window and a manual clock, and log captures confirm the
 * warnings for missing content.
 */
#include "ui/controls/LXReaderButton.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/dispatch/ManualClock.h"
#include "platform/dispatch/PumpMain.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/uikit/UIGraphics.h"
#include "platform/uikit/UITouchDriver.h"
#include "platform/uikit/UIWindow.h"
#include "tests/support/ScopedLogCapture.h"
#include "ui/controls/LXReaderButtonLayer.h"

namespace {

// Draws an opaque black square, side given in points at scale 2, so 20 gives 40 by 40 pixels. The
// begin and end calls must stay paired, or the image context remains current for later drawing.
Ref<UIImage> squareImage(double side) {
  UIGraphicsBeginImageContextWithOptions({side, side}, false, 2);
  UIGraphicsGetCurrentContext()->setFillColor({0, 0, 0, 1});
  UIGraphicsGetCurrentContext()->fillRect(CGRectMake(0, 0, side, side));
  Ref<UIImage> image = UIGraphicsGetImageFromCurrentImageContext();
  UIGraphicsEndImageContext();
  return image;
}

// The font is explicit, so the size measured by a test is the size the button lays out.
Ref<NSAttributedString> title(const std::string& s) {
  return NSAttributedString::create(s, {{NSFontAttributeName, Ref<NSObject>(UIFont::systemFontOfSize(15))}});
}

// Marks the layer first, because layoutIfNeeded does nothing on a layer that isn't marked. This
// gives a button without a window its layout pass.
void layOut(LXReaderButton& button) {
  button.layer()->setNeedsLayout();
  button.layer()->layoutIfNeeded();
}

class LXReaderButtonTest : public ::testing::Test {
 protected:
  ScopedDeviceProfile phone_{"iphone-4.7"};
};

TEST_F(LXReaderButtonTest, ATitleAloneIsCentredOrLeadsByStrategy) {
  struct Row {
    uint64_t strategy;
    bool centred;
  } rows[] = {{LXReaderButtonContentsLayoutStrategyDefault, true},
              {LXReaderButtonContentsLayoutStrategyCentered, true},
              {LXReaderButtonContentsLayoutStrategyLeading, false}};
  // Each strategy gets a new button, so no layers or frames carry over from the row before.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.strategy);
    auto button = LXReaderButton::create(CGRectMake(0, 0, 200, 44));
    button->setContentEdgeInsets({0, 10, 0, 10});
    button->setForegroundColor(UIColor::blackColor(), UIControlStateNormal);
    button->setAttributedTitle(title("Buy"), UIControlStateNormal);
    button->setContentsLayoutStrategy(row.strategy);
    layOut(*button);
    const Ref<LXReaderTextLayer>& text = button->buttonLayer().titleLayer();
    ASSERT_TRUE(text);
    EXPECT_FALSE(button->buttonLayer().imageLayer());
    const CGRect f = text->frame();
    if (row.centred) {
      // The insets leave x from 10 to 190, whose middle is 100. Half a point of slack allows for
      // rounding to pixels.
      EXPECT_NEAR(CGRectGetMidX(f), 100, 0.5);
    } else {
      EXPECT_EQ(f.origin.x, 10);
    }
    // The hidden guide view copies the title's frame, so that outside constraints can align to the
    // text, which is a layer and has no anchors of its own.
    EXPECT_EQ(button->guideViewForBaselineLayout()->frame(), f);
    EXPECT_TRUE(button->guideViewForBaselineLayout()->isHidden());
  }
}

TEST_F(LXReaderButtonTest, ImageAndTitleSideBySideFollowThe150PointRule) {
  Ref<NSAttributedString> label = title("Read");
  const double measured = std::ceil(lx_attributedStringSize(*label).width);
  // The left inset below is 60 - measured, which would turn negative if the font made the word
  // wider than 60.
  ASSERT_LT(measured, 60);
  struct Row {
    double contentWidth;
    double titleOffset;
  } rows[] = {{150, 45}, {149.5, 43}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.contentWidth);
    auto button = LXReaderButton::create(CGRectMake(0, 0, row.contentWidth + 10, 40));
    button->setContentEdgeInsets({0, 5, 0, 5});
    // The title box is exactly 60 wide: its own width plus a left inset.
    button->setTitleEdgeInsets({0, 60 - measured, 0, 0});
    button->setForegroundColor(UIColor::blackColor(), UIControlStateNormal);
    button->setMaskImage(squareImage(20), UIControlStateNormal);
    button->setAttributedTitle(label, UIControlStateNormal);
    layOut(*button);
    const CGRect image = button->buttonLayer().imageLayer()->frame();
    const CGRect text = button->buttonLayer().titleLayer()->frame();
    EXPECT_EQ(image.origin.x, 5);
    EXPECT_EQ(image.size.width, 20);
    EXPECT_EQ(image.origin.y, 10);
    // The layer's frame starts after the title's inset, so taking off 60 - measured gives the left
    // edge of the 60-wide box. With 150 points the box is centred in the content: (150 - 60) / 2 =
    // 45. Just below that width it no longer is, as that would give 44.75, and it starts at 43.
    EXPECT_EQ(text.origin.x - (60 - measured), 5 + row.titleOffset);
  }
}

TEST_F(LXReaderButtonTest, StackedImageSitsAboveTheTitle) {
  auto button = LXReaderButton::create(CGRectMake(0, 0, 100, 100));
  button->setImageLayoutPosition(LXReaderButtonImageLayoutPositionTop);
  button->setForegroundColor(UIColor::blackColor(), UIControlStateNormal);
  button->setMaskImage(squareImage(20), UIControlStateNormal);
  button->setAttributedTitle(title("Font"), UIControlStateNormal);
  layOut(*button);
  const CGRect image = button->buttonLayer().imageLayer()->frame();
  const CGRect text = button->buttonLayer().titleLayer()->frame();
  // A 20-point image centred in 100 points starts at (100 - 20) / 2 = 40.
  EXPECT_EQ(image.origin.x, 40);
  EXPECT_LE(CGRectGetMaxY(image), text.origin.y);
  EXPECT_NEAR(CGRectGetMidX(text), 50, 0.5);
  const CGSize intrinsic = button->intrinsicContentSize();
  // Stacked, the heights add up and the wider of the two sets the width; both are rounded up so
  // that the text isn't clipped.
  EXPECT_EQ(intrinsic.height, std::ceil(20 + lx_attributedStringSize(*title("Font")).height));
  EXPECT_EQ(intrinsic.width, std::ceil(std::max(20.0, lx_attributedStringSize(*title("Font")).width)));
  // The size offered is ignored: even 1 by 1 gets the full intrinsic size.
  EXPECT_EQ(button->sizeThatFits({1, 1}), intrinsic);
}

TEST_F(LXReaderButtonTest, HighlightedColoursDeriveFromTheirUnhighlightedState) {
  auto button = LXReaderButton::create(CGRectMake(0, 0, 60, 30));
  EXPECT_EQ(button->foregroundColorForState(UIControlStateNormal), nullptr);
  button->setForegroundColor(UIColor::colorWithWhite(1, 1), UIControlStateNormal);
  button->setBackgroundColor(UIColor::colorWithRed(0, 0, 1, 1), UIControlStateNormal);
  button->setBackgroundColor(UIColor::colorWithRed(1, 0, 0, 1), UIControlStateSelected);

  double white = 0, alpha = 0;
  button->foregroundColorForState(UIControlStateHighlighted)->getWhite(&white, &alpha);
  // Nothing was set for highlighted, so the normal white of 1 is darkened to 1 * 0.85.
  EXPECT_NEAR(white, 0.85, 1e-9);
  // Selected and highlighted: from the selected colour.
  double r, g, b, a;
  button->backgroundColorForState(UIControlStateSelected | UIControlStateHighlighted)->getRed(&r, &g, &b, &a);
  // Red at 0.85 with no blue proves that the selected colour was the source; the normal one would
  // have given blue.
  EXPECT_NEAR(r, 0.85, 1e-9);
  EXPECT_NEAR(b, 0, 1e-9);
  // Disabled and highlighted, nothing for disabled: the normal colour itself.
  EXPECT_EQ(button->backgroundColorForState(UIControlStateDisabled | UIControlStateHighlighted),
            button->backgroundColorForState(UIControlStateNormal));

  button->setAllowsHighlightedForegroundColorDeriving(false);
  // With deriving off the normal colour object itself comes back, not an equal copy.
  EXPECT_EQ(button->foregroundColorForState(UIControlStateHighlighted),
            button->foregroundColorForState(UIControlStateNormal));

  // The title takes the state's foreground colour.
  button->setAttributedTitle(title("Go"), UIControlStateNormal);
  button->setForegroundColor(UIColor::redColor(), UIControlStateSelected);
  // Reads the second character, which shows that the colour reaches past the first one.
  Ref<UIColor> coloured = button->attributedTitleForState(UIControlStateSelected)
                              ->attributeAtIndexAs<UIColor>(NSForegroundColorAttributeName, 1);
  ASSERT_TRUE(coloured);
  EXPECT_TRUE(coloured->isEqual(*UIColor::redColor()));
  // Masks fall back to the normal one without deriving.
  EXPECT_EQ(button->maskImageForState(UIControlStateSelected), nullptr);
  Ref<UIImage> mask = squareImage(4);
  button->setMaskImage(mask, UIControlStateNormal);
  EXPECT_EQ(button->maskImageForState(UIControlStateSelected | UIControlStateHighlighted), mask);
}

TEST_F(LXReaderButtonTest, TouchAreaIsAtLeast44PointsAroundTheCentre) {
  struct Row {
    double width, height;
    CGPoint inside, outside;
  } rows[] = {
      {20, 20, {-11.9, -11.9}, {-12.1, 10}},
      {43.5, 43.5, {-0.9, -0.9}, {-1.1, 20}},
      {44, 44, {0, 0}, {-0.1, 20}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.width);
    auto button = LXReaderButton::create(CGRectMake(0, 0, row.width, row.height));
    EXPECT_TRUE(button->pointInside(row.inside, nullptr));
    EXPECT_FALSE(button->pointInside(row.outside, nullptr));
  }
}

TEST_F(LXReaderButtonTest, AHugeTitleStaysWithinTheContentWidth) {
  auto button = LXReaderButton::create(CGRectMake(0, 0, 200, 44));
  button->setContentEdgeInsets({0, 8, 0, 8});
  button->setForegroundColor(UIColor::blackColor(), UIControlStateNormal);
  button->setMaskImage(squareImage(20), UIControlStateNormal);
  button->setAttributedTitle(title(std::string(100000, 'w')), UIControlStateNormal);
  layOut(*button);
  const CGRect text = button->buttonLayer().titleLayer()->frame();
  // The insets leave 200 - 16 = 184 points, and the image takes 20 of them, so the title has to be
  // cut to 164 or less.
  EXPECT_LE(text.size.width, 184 - 20);
  EXPECT_GE(text.origin.x, 8);
  EXPECT_LE(CGRectGetMaxX(text), 192);
}

TEST_F(LXReaderButtonTest, StateChangesLayOutAgainAndNilValuesOffWindowWait) {
  auto button = LXReaderButton::create(CGRectMake(0, 0, 80, 40));
  button->setForegroundColor(UIColor::blackColor(), UIControlStateNormal);
  button->setAttributedTitle(title("A"), UIControlStateNormal);
  layOut(*button);
  // The flag must be clear at this point, or the next checks could not tell who set it.
  ASSERT_FALSE(button->layer()->needsLayout());
  button->setAttributedTitle(nullptr, UIControlStateNormal);
  // Without a window, clearing the title asks for no layout, so the old title layer stays in
  // place.
  EXPECT_FALSE(button->layer()->needsLayout());
  EXPECT_TRUE(button->buttonLayer().titleLayer());

  Ref<UIWindow> window = UIWindow::create();
  window->addSubview(button);
  window->layoutIfNeeded();
  button->setAttributedTitle(title("B"), UIControlStateNormal);
  EXPECT_TRUE(button->layer()->needsLayout());
  window->layoutIfNeeded();
  button->setAttributedTitle(title("C"), UIControlStateSelected);
  // The button isn't selected, so a title for that state changes nothing on screen and needs no
  // layout until the state is entered.
  EXPECT_FALSE(button->layer()->needsLayout());
  button->setSelected(true);
  EXPECT_TRUE(button->layer()->needsLayout());
  window->layoutIfNeeded();
  EXPECT_EQ(button->buttonLayer().titleLayer()->attributedString()->string(), "C");
  button->setSelected(true);
  // Setting the state it already has is no change and must not cost a layout pass.
  EXPECT_FALSE(button->layer()->needsLayout());
}

TEST_F(LXReaderButtonTest, MissingForegroundOrContentLeavesTheLayersAndLogs) {
  ScopedLogCapture log;
  auto button = LXReaderButton::create(CGRectMake(0, 0, 80, 40));
  button->setAttributedTitle(title("A"), UIControlStateNormal);
  layOut(*button);
  // Without a foreground colour the layout pass logs and stops before it makes a title layer.
  EXPECT_FALSE(button->buttonLayer().titleLayer());
  button->setForegroundColor(UIColor::blackColor(), UIControlStateNormal);
  layOut(*button);
  ASSERT_TRUE(button->buttonLayer().titleLayer());
  button->setAttributedTitle(nullptr, UIControlStateNormal);
  layOut(*button);
  // With neither mask nor title the pass logs and keeps the layers from the last good layout, so
  // the button doesn't go blank.
  EXPECT_TRUE(button->buttonLayer().titleLayer());
  EXPECT_TRUE(log.contains("\"foregroundColor\" cannot be nil."));
  EXPECT_TRUE(log.contains("\"maskImage\" and \"attributedTitle\" cannot both be nil."));
}

TEST_F(LXReaderButtonTest, FontFallbackWarnsAndAdditionalAttributesWin) {
  ScopedLogCapture log;
  auto button = LXReaderButton::create(CGRectMake(0, 0, 80, 40));
  // Without a descriptor no font can be made from it; the button warns and goes on with a font of
  // the requested size.
  button->setTitle("Menu", nullptr, 13);
  EXPECT_TRUE(log.contains("Failed to create font with descriptor \"(null)\" of size 13.00."));
  Ref<UIFont> font = button->attributedTitleForState(UIControlStateNormal)->attributeAtIndexAs<UIFont>(NSFontAttributeName, 0);
  ASSERT_TRUE(font);
  EXPECT_EQ(font->pointSize(), 13);

  Ref<UIFont> bold = UIFont::boldSystemFontOfSize(20);
  // The extra attributes are applied over the font built from the descriptor, so the bold 20-point
  // one replaces the 10-point one.
  button->setTitle("Menu", UIFont::systemFontOfSize(10)->fontDescriptor(), 10,
                   {{NSFontAttributeName, Ref<NSObject>(bold)}, {NSKernAttributeName, 1.0}});
  Ref<NSAttributedString> set = button->attributedTitleForState(UIControlStateNormal);
  EXPECT_EQ(set->attributeAtIndexAs<UIFont>(NSFontAttributeName, 0), bold);
  EXPECT_EQ(set->numberAttributeAtIndex(NSKernAttributeName, 0), 1.0);
  // An empty optional removes the title, which is different from setting an empty string.
  button->setTitle(std::nullopt, nullptr, 10);
  EXPECT_EQ(button->attributedTitleForState(UIControlStateNormal), nullptr);
}

TEST_F(LXReaderButtonTest, ASelectableButtonFlipsOncePerTapBeforeItsFirstAction) {
  ScopedManualClock clock;
  Ref<UIWindow> window = UIWindow::create();
  window->makeKeyAndVisible();
  auto button = LXReaderButton::create(CGRectMake(100, 100, 60, 44));
  button->setSelectable(true);
  window->addSubview(button);
  std::vector<bool> seen;
  auto receiver = std::make_shared<UIResponder>();
  // Both receivers record the selection at the moment they are called, which exposes a flip that
  // comes too late or happens once per action.
  button->addTarget(receiver, "first", [&](UIResponder&, NSObject*, UIEvent*) { seen.push_back(button->isSelected()); });
  button->addTarget(receiver, "second", [&](UIResponder&, NSObject*, UIEvent*) { seen.push_back(button->isSelected()); });
  // Named through UIControl to reach the form that takes an event; the button's own calls above
  // pass none.
  button->UIControl::addTarget(receiver, "down", UIControlEventTouchDown,
                               [&](UIResponder&, NSObject*, UIEvent*) { seen.push_back(button->isSelected()); });
  UITouchDriver touch(window, clock.clock());
  // The middle of the button: 100 + 60 / 2 = 130 and 100 + 44 / 2 = 122.
  touch.tap({130, 122});
  pumpMainUntilIdle();
  // The touch-down still sees the old state, and both actions of the same tap see the new one, so
  // the flip comes before the first action and doesn't repeat for the second.
  EXPECT_EQ(seen, (std::vector<bool>{false, true, true}));
  EXPECT_TRUE(button->isSelected());
  touch.tap({130, 122});
  pumpMainUntilIdle();
  EXPECT_FALSE(button->isSelected());
  // An event sent from code flips the state just as a finger does.
  button->sendActionsForControlEvents(UIControlEventTouchUpInside);
  EXPECT_TRUE(button->isSelected());

  button->setSelectable(false);
  touch.tap({130, 122});
  pumpMainUntilIdle();
  // Once selectable is off, a tap leaves the selection as it was and doesn't clear it.
  EXPECT_TRUE(button->isSelected());
}

}  // namespace
