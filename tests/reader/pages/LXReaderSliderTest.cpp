/*
 * Drives a brightness slider with simulated touches inside a window and checks its layout, its
 * value and the notices it sends. The fixture lays the slider out once; the tests then set the
 * value in code or drag the knob through a touch driver that runs on the fixture's manual clock.
 * Touches are given in window coordinates while layer frames are read in the slider's own, and one
 * helper converts between them. Changes are reported on two channels: the delegate hears of drags
 * only, key-value observers hear of drags and of values set in code.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "foundation/ZKKVOController.h"
#include "platform/dispatch/ManualClock.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/uikit/UITouchDriver.h"
#include "platform/uikit/UIWindow.h"
#include "reader/pages/LXReaderSlider.h"

namespace {

class RecordingSliderDelegate : public LXReaderSliderDelegate {
 public:
  std::vector<std::string> calls;
  std::vector<float> draggedValues;
  void sliderWillBeginDragging(LXReaderSlider&) override { calls.push_back("will-begin"); }
  void sliderDidEndDragging(LXReaderSlider&) override { calls.push_back("did-end"); }
  void sliderDidDrag(LXReaderSlider& slider) override {
    // A run of drag notices is logged once, so a test can compare the exact order of calls without
    // knowing how many moves the touch driver makes. The empty check has to come first, because
    // back() on an empty vector is undefined.
    if (calls.empty() || calls.back() != "did-drag") calls.push_back("did-drag");
    draggedValues.push_back(slider.value());
  }
};

// The brightness slider as the 4.7-inch panel lays it out: 349 × 53 at (13, 0).
class LXReaderSliderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window = UIWindow::create();
    window->makeKeyAndVisible();
    slider = LXReaderBrightnessSlider::create(CGRectMake(13, 0, 349, 53));
    slider->setDelegate(delegate);
    window->addSubview(slider);
    window->layoutIfNeeded();
  }
  // Window coordinates of a point of the slider.
  CGPoint at(double x, double y) const { return CGPointMake(13 + x, y); }
  // In the slider's coordinates, so the result can be handed to at(), which adds the 13-point
  // offset.
  double knobCenterX() const { return CGRectGetMidX(slider->knobLayer()->frame()); }

  ScopedDeviceProfile profile{"iphone-4.7"};
  ScopedManualClock clock;
  Ref<UIWindow> window;
  Ref<LXReaderBrightnessSlider> slider;
  Ref<RecordingSliderDelegate> delegate = std::make_shared<RecordingSliderDelegate>();
};

TEST_F(LXReaderSliderTest, GeometryOfThePanelsSlider) {
  const CGRect bounds = slider->bounds();
  EXPECT_EQ(slider->minimumValueImageRectForBounds(bounds), CGRectMake(0, 20, 14, 14));
  EXPECT_EQ(slider->maximumValueImageRectForBounds(bounds), CGRectMake(327, 16, 22, 22));
  // The track keeps 9 points clear of each image: it starts at 14 + 9 = 23 and ends at 327 − 9 =
  // 318, which makes it 295 wide.
  EXPECT_EQ(slider->trackRectForBounds(bounds), CGRectMake(23, 24, 295, 5));
  EXPECT_EQ(slider->trackLayer()->frame(), CGRectMake(23, 24, 295, 5));
  EXPECT_EQ(slider->knobLayer()->frame(), CGRectMake(23, 11, 30, 30));
  EXPECT_EQ(slider->trackCornerRadius(), 3);

  slider->setValue(0.5f);
  // The knob's left edge can travel 295 − 30 = 265 points. Half of that is 132.5, and 23 + 132.5 =
  // 155.5 comes out as 156. No layout pass runs in between, so setValue itself has to move the
  // knob.
  EXPECT_EQ(slider->knobLayer()->frame(), CGRectMake(156, 11, 30, 30));
  EXPECT_EQ(slider->minimumTrackRectForBounds(bounds).size.width, 148);
  window->layoutIfNeeded();
  EXPECT_EQ(slider->knobLayer()->cornerRadius(), 15);
  EXPECT_EQ(slider->knobLayer()->rasterizationScale(), 2);
}

TEST_F(LXReaderSliderTest, WithoutImagesTheTrackSpansTheWidth) {
  slider->setMinimumValueMaskImage(nullptr);
  slider->setMaximumValueMaskImage(nullptr);
  window->layoutIfNeeded();
  EXPECT_FALSE(slider->minimumValueImageLayer());
  EXPECT_FALSE(slider->maximumValueImageLayer());
  EXPECT_EQ(slider->trackLayer()->frame(), CGRectMake(0, 24, 349, 5));
  slider->setMaximumValueMaskImage(UIImage::imageNamed("ic_sun_l"));
  window->layoutIfNeeded();
  // Only the right image takes room now: 349 − 22 − 9 = 318.
  EXPECT_EQ(slider->trackLayer()->frame(), CGRectMake(0, 24, 318, 5));
}

TEST_F(LXReaderSliderTest, DraggingPastEitherEndPinsTheValue) {
  UITouchDriver touches(window, clock.clock());
  touches.drag(at(38, 26), at(500, 26));
  EXPECT_EQ(slider->value(), 1.0f);
  EXPECT_EQ(slider->knobLayer()->frame().origin.x, 288);
  // The knob now spans 288 to 318, so the second drag has to start from its new centre, 303; a
  // touch at the old place would miss it.
  touches.drag(at(knobCenterX(), 26), at(-200, 26));
  EXPECT_EQ(slider->value(), 0.0f);
  EXPECT_EQ(slider->knobLayer()->frame().origin.x, 23);
  EXPECT_EQ(delegate->calls, (std::vector<std::string>{"will-begin", "did-drag", "did-end", "will-begin", "did-drag",
                                                       "did-end"}));
}

TEST_F(LXReaderSliderTest, TouchDownBeginsAtOnceAndAnOffCentreGrabKeepsItsOffset) {
  slider->setValue(0.5f);
  UITouchDriver touches(window, clock.clock());
  // 6 points right of the knob's centre (171).
  touches.down({at(177, 26)});
  EXPECT_EQ(delegate->calls, std::vector<std::string>{"will-begin"});
  EXPECT_EQ(slider->value(), 0.5f);
  touches.move({at(187, 26)});
  // The finger moved 10 points, so the centre goes from 171 to 181. A knob that jumped under the
  // finger would stand at 187.
  EXPECT_EQ(knobCenterX(), 181);
  touches.lift();
  EXPECT_EQ(delegate->calls.back(), "did-end");
}

TEST_F(LXReaderSliderTest, ATapOnTheTrackAwayFromTheKnobDoesNothing) {
  UITouchDriver touches(window, clock.clock());
  // At value 0 the knob covers 23 to 53 and its 44-point touch area 16 to 60, so 200 misses it
  // while 59, used further down, hits.
  touches.tap(at(200, 26));
  touches.drag(at(200, 26), at(250, 26));
  EXPECT_EQ(slider->value(), 0.0f);
  EXPECT_TRUE(delegate->calls.empty());
  // Within 44 × 44 of the 30-point knob: taken.
  touches.down({at(23 + 30 + 6, 26)});
  EXPECT_EQ(delegate->calls, std::vector<std::string>{"will-begin"});
  touches.lift();
}

TEST_F(LXReaderSliderTest, CancelledDragEndsToo) {
  UITouchDriver touches(window, clock.clock());
  touches.down({at(38, 26)});
  touches.move({at(60, 26)});
  touches.cancel();
  EXPECT_EQ(delegate->calls, (std::vector<std::string>{"will-begin", "did-drag", "did-end"}));
}

TEST_F(LXReaderSliderTest, SetValueInformsObserversButNotTheDelegateAndIgnoresNaN) {
  int changes = 0;
  auto observer = std::make_shared<NSObject>();
  zk_observeObject(observer.get(), slider.get(), "value", NSKeyValueObservingOptionNew,
                   ZKKVOBlock([&](NSObject*, NSObject*, const std::string&, const NSKeyValueChangeRecord&) { ++changes; }));
  slider->setValue(0.25f);
  slider->setValue(0.25f);
  EXPECT_EQ(changes, 1);
  const CGRect knob = slider->knobLayer()->frame();
  // NaN compares unequal to everything, itself included, so a plain check for a changed value
  // would let it through to the observers and the knob's frame.
  slider->setValue(std::numeric_limits<float>::quiet_NaN());
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(slider->value(), 0.25f);
  EXPECT_EQ(slider->knobLayer()->frame(), knob);
  EXPECT_TRUE(delegate->calls.empty());

  // Dragging announces too.
  UITouchDriver touches(window, clock.clock());
  touches.drag(at(knobCenterX(), 26), at(knobCenterX() + 40, 26));
  EXPECT_GT(changes, 1);
  // The block holds a reference to the local counter, and the slider outlives this body, so
  // observing has to stop before the counter goes.
  zk_cancelObservingAllObjects(observer.get());
}

TEST_F(LXReaderSliderTest, ATrackNoWiderThanTheKnobMovesNothing) {
  slider->setFrame(CGRectMake(13, 0, 70, 53));  // track 70 − 23 − 31 = 16 < 30
  window->layoutIfNeeded();
  UITouchDriver touches(window, clock.clock());
  // Knob travel is 16 − 30 = −14 here, so a drag distance has no usable range to be divided by;
  // the value must stay put and the knob's position must stay a number.
  touches.drag(at(30, 26), at(60, 26));
  EXPECT_EQ(slider->value(), 0.0f);
  EXPECT_FALSE(std::isnan(slider->knobLayer()->frame().origin.x));
}

TEST_F(LXReaderSliderTest, DarkStyleGreysOnlyTheRemainingTrack) {
  slider->setStyle(1);
  EXPECT_TRUE(slider->maximumTrackColor()->isEqual(*UIColor::colorWithRed(0.4, 0.4, 0.4, 1)));
  EXPECT_TRUE(slider->knobColor()->isEqual(*slider->minimumTrackColor()));
  EXPECT_EQ(slider->knobShadowOffset(), CGSizeMake(0, 2));
  EXPECT_EQ(slider->knobLayer()->shadowOpacity(), 1);
  // The death test runs the call in a child process, so the abort doesn't end the test run.
  EXPECT_DEATH(slider->setStyle(2), "Unrecognized style 2.");
}

}  // namespace
