/*
 * Exercises the reader's settings panel: a brightness slider, two style buttons and four font-size
 * rows, laid out on a window's bottom edge. Each test builds its own panel for a named device and
 * acts through setters or through simulated touches. The recording delegate notes calls together
 * with the panel's values at that moment, which shows whether a call came before or after the
 * change. The view updates its badges and frames during layout, so tests lay out the window after
 * a setter before they look at them.
 */
#include <gtest/gtest.h>

#include "foundation/ZKKVOController.h"
#include "platform/dispatch/ManualClock.h"
#include "platform/dispatch/PumpMain.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/uikit/UITouchDriver.h"
#include "platform/uikit/UIWindow.h"
#include "reader/pages/LXReaderSettingsView.h"
#include "ui/look/ZKUIInterface.h"

namespace {

// Builds a readable log of delegate calls. The wild-tap view is a raw pointer meant for identity
// checks while the control is alive.
class RecordingSettingsDelegate : public LXReaderSettingsViewDelegate {
 public:
  std::vector<std::string> calls;
  CGPoint wildTapPoint{};
  UIView* wildTapView = nullptr;
  // Reads style and size during the call, so a "will" entry shows the old values and a "did" entry
  // the new ones.
  void note(const std::string& what, LXReaderSettingsViewInterface& view) {
    calls.push_back(what + " style " + std::to_string(view.style()) + " size " + std::to_string(view.fontSize()));
  }
  void settingsViewWillChangeStyle(LXReaderSettingsViewInterface& v) override { note("will-style", v); }
  void settingsViewDidChangeStyle(LXReaderSettingsViewInterface& v) override { note("did-style", v); }
  void settingsViewWillChangeFontSize(LXReaderSettingsViewInterface& v) override { note("will-size", v); }
  void settingsViewDidChangeFontSize(LXReaderSettingsViewInterface& v) override { note("did-size", v); }
  void settingsViewWillBeginDraggingBrightnessKnob(LXReaderSettingsViewInterface&) override { calls.push_back("will-drag"); }
  void settingsViewDidEndDraggingBrightnessKnob(LXReaderSettingsViewInterface&) override { calls.push_back("did-end-drag"); }
  // The number of moves in a drag depends on how the driver steps, so a run of them is logged as
  // one entry.
  void settingsViewDidDragBrightnessKnob(LXReaderSettingsViewInterface&) override {
    if (calls.empty() || calls.back() != "did-drag") calls.push_back("did-drag");
  }
  void settingsViewDidRecognizeWildTapAtPoint(LXReaderSettingsViewInterface&, CGPoint point, UIView* view) override {
    calls.push_back("wild-tap");
    wildTapPoint = point;
    wildTapView = view;
  }
};

// A panel on the window's bottom edge, as the reader screen shows it on a phone.
struct Panel {
  // The profile is set before the body creates the window, whose bounds depend on it. Height and
  // panel must be given the same style-selection flag, because a fixed theme needs room for an
  // extra note.
  explicit Panel(const std::string& device, bool allowsStyleSelection = true) : profile(device) {
    window = UIWindow::create();
    window->setBackgroundColor(UIColor::whiteColor());
    window->makeKeyAndVisible();
    const CGRect bounds = window->bounds();
    // On a tablet the panel has a fixed width instead of filling the window.
    const double width = device == "ipad" ? 320 : bounds.size.width;
    const double height = LXReaderSettingsView::preferredHeightForBounds(bounds, allowsStyleSelection);
    view = LXReaderSettingsView::create(CGRectMake(0, bounds.size.height - height, width, height));
    view->setAllowsStyleSelection(allowsStyleSelection);
    view->setDelegate(delegate);
    window->addSubview(view);
    window->layoutIfNeeded();
  }
  // The driver taps in window coordinates, so the centre is converted from the button's own.
  CGPoint centerOf(const Ref<UIView>& button) const {
    return button->convertPointToView(CGPointMake(CGRectGetMidX(button->bounds()), CGRectGetMidY(button->bounds())),
                                      window.get());
  }

  ScopedDeviceProfile profile;
  ScopedManualClock clock;
  Ref<UIWindow> window;
  Ref<LXReaderSettingsView> view;
  Ref<RecordingSettingsDelegate> delegate = std::make_shared<RecordingSettingsDelegate>();
};

// Two style buttons share the width left by margins of 13 and a gap of 6: on the 320-point panel
// (320 - 26 - 6) / 2 = 144, and on the 375-point one 171.5 becomes 172. The four rows of 45 close
// the panel exactly, 123 + 180 = 303. A fixed theme pushes them down by 28 to make room for its
// note, giving 331.
TEST(LXReaderSettingsViewTest, LayoutOnEachDeviceAndWithAFixedTheme) {
  struct Row {
    const char* device;
    bool allowsStyleSelection;
    CGRect light, dark;
    double firstSizeY;
    double height;
  };
  for (const Row& row : {Row{"iphone-4.7", true, {13, 68, 172, 40}, {191, 68, 172, 40}, 123, 303},
                         Row{"iphone-4.7", false, {13, 68, 172, 40}, {191, 68, 172, 40}, 151, 331},
                         Row{"ipad", true, {13, 68, 144, 40}, {163, 68, 144, 40}, 123, 303}}) {
    SCOPED_TRACE(std::string(row.device) + (row.allowsStyleSelection ? "" : " fixed theme"));
    Panel panel(row.device, row.allowsStyleSelection);
    const auto& view = *panel.view;
    const double width = view.bounds().size.width;
    EXPECT_EQ(view.bounds().size.height, row.height);
    EXPECT_EQ(view.brightnessSlider()->frame(), CGRectMake(13, 0, width - 26, 53));
    EXPECT_EQ(view.lightStyleSelectorButton()->frame(), row.light);
    EXPECT_EQ(view.darkStyleSelectorButton()->frame(), row.dark);
    // One separator lies under the slider and one at the top of each row, so there are five and
    // none at the panel's bottom edge.
    std::vector<double> separators = {53};
    double y = row.firstSizeY;
    for (const auto& button : view.fontSizeSelectorButtons()) {
      EXPECT_EQ(button->frame(), CGRectMake(13, y, width - 26, 45));
      separators.push_back(y);
      y += 45;
    }
    // After the loop y is the bottom of the last row, which must meet the panel's height.
    EXPECT_EQ(y, row.height);
    EXPECT_EQ(view.horizontalSeparatorYOrdinates(), separators);
    if (row.allowsStyleSelection) {
      EXPECT_FALSE(view.styleSelectorDisallowanceLabel());
    } else {
      ASSERT_TRUE(view.styleSelectorDisallowanceLabel());
      EXPECT_EQ(view.styleSelectorDisallowanceLabel()->frame(), CGRectMake(13, 123, 350, 13));
      EXPECT_FALSE(view.styleSelectorDisallowanceLabel()->text().empty());
    }
  }
}

// A new panel has style 0 and size 0 chosen, so the light button and the first row carry badges.
// Their places follow from the button sizes: 172 - 30 - 5 = 137 for the pill and 349 - 30 - 8 =
// 311 for the row.
TEST(LXReaderSettingsViewTest, BadgesSitAtTheRightEndOfTheChosenButtons) {
  Panel panel("iphone-4.7");
  const auto& light = panel.view->lightStyleSelectorButton()->selectorLayer();
  const auto& small = panel.view->fontSizeSelectorButtons()[0]->selectorLayer();
  ASSERT_TRUE(light.selectionIndicatorLayer());
  ASSERT_TRUE(small.selectionIndicatorLayer());
  EXPECT_EQ(light.selectionIndicatorLayer()->frame(), CGRectMake(137, 5, 30, 30));
  EXPECT_EQ(small.selectionIndicatorLayer()->frame(), CGRectMake(311, 8, 30, 30));
  EXPECT_EQ(light.selectionIndicatorLayer()->cornerRadius(), 15);
  EXPECT_TRUE(light.selectionIndicatorLayer()->indicatorImage());
  EXPECT_FALSE(panel.view->darkStyleSelectorButton()->selectorLayer().selectionIndicatorLayer());
  EXPECT_EQ(light.cornerRadius(), 20);

  // The font-size rows' titles sit at their left edge; Medium carries its note.
  for (const auto& button : panel.view->fontSizeSelectorButtons()) {
    ASSERT_TRUE(button->buttonLayer().titleLayer());
    EXPECT_EQ(button->buttonLayer().titleLayer()->frame().origin.x, 0);
  }
  const auto medium = panel.view->fontSizeSelectorButtons()[1]->currentAttributedTitle();
  // U+FFFC is the Unicode object replacement character, which holds the place of an attachment
  // between the name and the note.
  EXPECT_EQ(medium->string(), std::string("Medium\uFFFC") + "Default");
  // The last character belongs to the note, so its attributes are the note's and not those of the
  // size's name.
  auto noteColor = medium->attributeAtIndexAs<UIColor>(NSForegroundColorAttributeName, medium->length() - 1);
  EXPECT_TRUE(noteColor->isEqual(*zk_grayColor()));
  auto noteFont = medium->attributeAtIndexAs<UIFont>(NSFontAttributeName, medium->length() - 1);
  EXPECT_EQ(noteFont->pointSize(), 9);
  EXPECT_EQ(panel.view->fontSizeSelectorButtons()[3]->currentAttributedTitle()->string(), "Extra Large");

  panel.view->setFontSize(2);
  panel.window->layoutIfNeeded();
  EXPECT_FALSE(small.selectionIndicatorLayer());
  EXPECT_TRUE(panel.view->fontSizeSelectorButtons()[2]->selectorLayer().selectionIndicatorLayer());
  // A size without a row is accepted and clears the badges, whereas an unknown style stops the
  // program.
  panel.view->setFontSize(7);
  panel.window->layoutIfNeeded();
  for (const auto& button : panel.view->fontSizeSelectorButtons()) {
    EXPECT_FALSE(button->selectorLayer().selectionIndicatorLayer());
  }
}

// The delegate is called on both sides of the change: the first entry still reads style 0, the
// second already 1. By then the background, shadow, slider and row notes have taken the dark look
// as well.
TEST(LXReaderSettingsViewTest, DarkTapRecoloursBetweenWillAndDid) {
  Panel panel("iphone-4.7");
  UITouchDriver touches(panel.window, panel.clock.clock());
  touches.tap(panel.centerOf(panel.view->darkStyleSelectorButton()));
  EXPECT_EQ(panel.delegate->calls, (std::vector<std::string>{"will-style style 0 size 0", "did-style style 1 size 0"}));
  const auto& view = *panel.view;
  EXPECT_TRUE(view.backgroundColor()->isEqual(*UIColor::colorWithRed(52.0 / 255, 53.0 / 255, 53.0 / 255, 0.95)));
  EXPECT_EQ(view.shadowLayer()->shadowColor(), (CGColor{0, 0, 0, 0.2}));
  EXPECT_EQ(view.brightnessSlider()->style(), 1u);
  EXPECT_TRUE(view.darkStyleSelectorButton()->showsSelectionIndicator());
  EXPECT_FALSE(view.lightStyleSelectorButton()->showsSelectionIndicator());
  EXPECT_TRUE(view.fontSizeSelectorButtons()[1]->alternateForegroundColor()->isEqual(
      *UIColor::colorWithRed(0.4, 0.4, 0.4, 1)));

  // The chosen button again: nothing.
  touches.tap(panel.centerOf(panel.view->darkStyleSelectorButton()));
  EXPECT_EQ(panel.delegate->calls.size(), 2u);

  touches.tap(panel.centerOf(panel.view->fontSizeSelectorButtons()[3]));
  EXPECT_EQ(panel.delegate->calls.back(), "did-size style 1 size 3");
  // The first two entries come from the style tap, so index 2 is the start of the size change,
  // still with the old size 0.
  EXPECT_EQ(panel.delegate->calls[2], "will-size style 1 size 0");
}

TEST(LXReaderSettingsViewTest, FixedThemeNoteFollowsTheStyle) {
  Panel panel("iphone-4.7", false);
  panel.view->setStyle(1);
  EXPECT_TRUE(panel.view->styleSelectorDisallowanceLabel()->textColor()->isEqual(
      *UIColor::colorWithRed(0.4, 0.4, 0.4, 1)));
  // Allowing the choice again removes the note, and the rows move back up from 151 to 123.
  panel.view->setAllowsStyleSelection(true);
  panel.window->layoutIfNeeded();
  EXPECT_FALSE(panel.view->styleSelectorDisallowanceLabel());
  EXPECT_EQ(panel.view->fontSizeSelectorButtons()[0]->frame().origin.y, 123);
}

TEST(LXReaderSettingsViewTest, EnablingRules) {
  Panel panel("iphone-4.7");
  // Lists the light and dark buttons first, then the four size rows, so the expected vectors are
  // read in that order.
  auto alphas = [&] {
    std::vector<double> out = {panel.view->lightStyleSelectorButton()->alpha(),
                               panel.view->darkStyleSelectorButton()->alpha()};
    for (const auto& button : panel.view->fontSizeSelectorButtons()) out.push_back(button->alpha());
    return out;
  };
  panel.view->setButtonsEnabled(false);
  EXPECT_EQ(alphas(), std::vector<double>(6, 0.5));
  EXPECT_FALSE(panel.view->darkStyleSelectorButton()->isEnabled());
  UITouchDriver touches(panel.window, panel.clock.clock());
  // Disabled buttons must swallow the choice completely: neither the style tap nor the size tap
  // reaches the delegate.
  touches.tap(panel.centerOf(panel.view->darkStyleSelectorButton()));
  touches.tap(panel.centerOf(panel.view->fontSizeSelectorButtons()[2]));
  EXPECT_TRUE(panel.delegate->calls.empty());

  panel.view->setAllowsStyleSelection(false);
  panel.view->setButtonsEnabled(true);
  // Both conditions count for the style buttons: with a fixed theme they stay dimmed and disabled
  // even when buttons are enabled in general, while the size rows come back.
  EXPECT_EQ(alphas(), (std::vector<double>{0.5, 0.5, 1, 1, 1, 1}));
  EXPECT_FALSE(panel.view->lightStyleSelectorButton()->isEnabled());
  EXPECT_TRUE(panel.view->fontSizeSelectorButtons()[0]->isEnabled());
}

TEST(LXReaderSettingsViewTest, BrightnessIsObservableAndDraggingIsReported) {
  Panel panel("iphone-4.7");
  int changes = 0;
  auto observer = std::make_shared<NSObject>();
  // The block refers to a local counter, so the observation is cancelled at the end, before that
  // counter goes out of scope.
  zk_observeObject(observer.get(), panel.view.get(), "brightness", NSKeyValueObservingOptionNew,
                   ZKKVOBlock([&](NSObject*, NSObject*, const std::string&, const NSKeyValueChangeRecord&) { ++changes; }));
  panel.view->setBrightness(0.5f);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(panel.view->brightness(), 0.5f);
  // Brightness set from code notifies observers but is not reported to the delegate, which hears
  // about drags.
  EXPECT_TRUE(panel.delegate->calls.empty());

  UITouchDriver touches(panel.window, panel.clock.clock());
  // Taken after the brightness was set to 0.5, so that the drag starts on the knob where it now
  // stands.
  const CGRect knob = panel.view->brightnessSlider()->knobLayer()->frame();
  const CGPoint start = panel.view->brightnessSlider()->convertPointToView(
      CGPointMake(CGRectGetMidX(knob), CGRectGetMidY(knob)), panel.window.get());
  touches.drag(start, CGPointMake(start.x + 60, start.y));
  EXPECT_EQ(panel.delegate->calls, (std::vector<std::string>{"will-drag", "did-drag", "did-end-drag"}));
  EXPECT_GT(panel.view->brightness(), 0.5f);
  EXPECT_GT(changes, 1);
  zk_cancelObservingAllObjects(observer.get());
}

TEST(LXReaderSettingsViewTest, WildTapsOutsideThePanelAndTheControlLeavesWithIt) {
  Panel panel("iphone-4.7");
  // An owning reference, so the control can still be asked for its superview after the panel has
  // dropped it.
  Ref<UIControl> control = panel.view->wildTapControl();
  ASSERT_TRUE(control);
  EXPECT_EQ(control->superview(), panel.window);
  EXPECT_EQ(control->frame(), panel.window->bounds());
  const auto& subviews = panel.window->subviews();
  ASSERT_GE(subviews.size(), 2u);
  // The control lies directly beneath the panel, covering the window. Touches on the panel
  // therefore reach the panel first, and the rest fall through to the control.
  EXPECT_EQ(subviews[subviews.size() - 2], control);

  UITouchDriver touches(panel.window, panel.clock.clock());
  touches.tap(CGPointMake(100, 200));
  EXPECT_EQ(panel.delegate->calls, std::vector<std::string>{"wild-tap"});
  EXPECT_EQ(panel.delegate->wildTapView, control.get());
  EXPECT_EQ(panel.delegate->wildTapPoint, CGPointMake(100, 200));
  // A tap on the panel's own background is no wild tap.
  touches.tap(CGPointMake(188, 364 + 88));
  EXPECT_EQ(panel.delegate->calls.size(), 1u);

  // The control is a sibling in the window and not a child of the panel, so the panel has to take
  // it along when it leaves.
  panel.view->removeFromSuperview();
  EXPECT_FALSE(control->superview());
  EXPECT_FALSE(panel.view->wildTapControl());
}

TEST(LXReaderSettingsViewTest, ASeparatorPairIsTwoDevicePixels) {
  Panel panel("iphone-4.7");
  panel.view->setStyle(1);
  panel.window->layoutIfNeeded();
  Ref<CGImage> image = panel.window->snapshotImage();
  // The slider's bottom edge: y 53 in the panel, at scale 2.
  const size_t top = size_t((364 + 53) * 2);
  const size_t x = 40;
  const CGColor above = image->colorAt(x, top - 1);
  const CGColor first = image->colorAt(x, top);
  const CGColor below = image->colorAt(x, top + 2);
  EXPECT_LT(first.red, above.red - 0.05);
  EXPECT_NEAR(below.red, above.red, 0.01);
  // The second line, lighter than the first, darker than the panel.
  const CGColor second = image->colorAt(x, top + 1);
  EXPECT_GT(second.red, first.red + 0.05);
  EXPECT_LT(second.red, above.red - 0.01);
}

// The two styles are 0 and 1, so 2 is the first value that stops the program.
TEST(LXReaderSettingsViewDeathTest, UnknownStyleStops) {
  EXPECT_DEATH(LXReaderSettingsView::create(CGRectMake(0, 0, 375, 303))->setStyle(2), "Unrecognized style 2.");
}

}  // namespace
