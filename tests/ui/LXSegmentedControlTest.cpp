/*
 * Drives the segmented control through defaults, layout, taps, looks and index checks on a 2x
 * phone profile with a hand-moved clock. A control starts empty; setNumberOfSegments or
 * initWithItems builds its buttons, and titles, icons, images and selection then act on that list.
 * Tests that read frames lay the control out first, and the tap test also needs a visible window,
 * because its touches are given in window coordinates.
 */
#include "ui/controls/LXSegmentedControl.h"

#include <gtest/gtest.h>

#include "platform/dispatch/ManualClock.h"
#include "platform/dispatch/PumpMain.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/uikit/UITouchDriver.h"
#include "platform/uikit/UIWindow.h"
#include "tests/support/ScopedLogCapture.h"
#include "ui/ZKKitInstall.h"
#include "ui/look/ZKImageUtilities.h"
#include "ui/look/ZKUIInterface.h"

namespace {

// Members are constructed before SetUp runs, so the kit is installed with the phone profile and
// the manual clock already in force.
class LXSegmentedControlTest : public ::testing::Test {
 protected:
  void SetUp() override { ZKKitInstall(); }

  ScopedDeviceProfile phone_{"iphone-4.7"};
  ScopedManualClock clock_;
};

TEST_F(LXSegmentedControlTest, Defaults) {
  auto control = LXSegmentedControl::create(CGRectMake(0, 0, 200, 30));
  EXPECT_EQ(control->selectedSegmentIndex(), -1);
  EXPECT_TRUE(control->segments().empty());
  EXPECT_EQ(control->layer()->borderWidth(), 0.5);
  EXPECT_EQ(control->layer()->borderColor(), zk_lightGrayColor()->CGColor());
  EXPECT_TRUE(control->layer()->masksToBounds());
  EXPECT_EQ(control->backgroundColor(), zk_lightGrayColor());
  EXPECT_EQ(control->titleFont()->pointSize(), 16);
  EXPECT_TRUE(control->roundStyle());
  // No segments: nothing to lay out, nothing selected.
  control->setNumberOfSegments(0);
  control->layoutIfNeeded();
  EXPECT_EQ(control->selectedSegmentIndex(), -1);
  // Half of the 30-point height, applied even when there is no segment to round.
  EXPECT_EQ(control->layer()->cornerRadius(), 15);
}

TEST_F(LXSegmentedControlTest, SegmentsTakeWholePixelsWithPixelGaps) {
  auto control = LXSegmentedControl::create(CGRectMake(0, 0, 301, 30));
  control->setNumberOfSegments(3);
  control->layoutIfNeeded();
  // Half a point is one pixel at 2x. The first two segments each fill 99.5 points plus a 0.5 gap,
  // so the next ones start at 100 and 200; the last has no gap after it and takes the remaining
  // 301 - 200 = 101.
  const CGRect expected[] = {{{0, 0}, {99.5, 30}}, {{100, 0}, {99.5, 30}}, {{200, 0}, {101, 30}}};
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(control->segments()[i]->frame(), expected[i]) << i;
  EXPECT_EQ(control->selectedSegmentIndex(), 0);
  EXPECT_TRUE(control->segments()[0]->isSelected());
  EXPECT_EQ(control->segments()[2]->tag(), 2);
}

TEST_F(LXSegmentedControlTest, TapsSendTheirEvents) {
  Ref<UIWindow> window = UIWindow::create();
  window->makeKeyAndVisible();
  auto control = LXSegmentedControl::initWithItems({"One", "Two"}, CGRectMake(20, 100, 200, 30));
  window->addSubview(control);
  window->layoutIfNeeded();
  EXPECT_EQ(control->segments()[1]->titleForState(UIControlStateNormal), "Two");
  EXPECT_EQ(control->selectedSegmentIndex(), 0);
  std::vector<uint64_t> events;
  auto listener = UIView::create();
  // Each callback records its own event mask, so the list shows both which events were sent and
  // their order.
  for (uint64_t event : {uint64_t{UIControlEventValueChanged}, uint64_t{UIControlEventTouchCancel}})
    control->addTarget(listener, "event" + std::to_string(event), event,
                       [&events, event](UIResponder&, NSObject*, UIEvent*) { events.push_back(event); });
  UITouchDriver touches(window, clock_.clock());
  // The control covers x 20 to 220, so x 70 is the middle of the first segment and x 170 of the
  // second. The first is already selected, and tapping it sends 256 (UIControlEventTouchCancel); a
  // tap that moves the selection sends 4096 (UIControlEventValueChanged).
  touches.tap({70, 115});
  EXPECT_EQ(events, (std::vector<uint64_t>{256}));
  EXPECT_EQ(control->selectedSegmentIndex(), 0);
  touches.tap({170, 115});
  EXPECT_EQ(events, (std::vector<uint64_t>{256, 4096}));
  EXPECT_EQ(control->selectedSegmentIndex(), 1);
  EXPECT_TRUE(control->segments()[1]->isSelected());
  EXPECT_FALSE(control->segments()[0]->isSelected());
  // The selected segment shows the highlighted looks.
  EXPECT_EQ(control->segments()[1]->currentBackgroundImage(), control->highlightedSegmentBackgroundImage());
  EXPECT_EQ(control->segments()[0]->currentBackgroundImage(), control->segmentBackgroundImage());
  EXPECT_EQ(control->segments()[1]->currentTitleColor(), UIColor::whiteColor());
}

TEST_F(LXSegmentedControlTest, LooksSetBeforeTheSegmentsReachThem) {
  auto control = LXSegmentedControl::create(CGRectMake(0, 0, 200, 30));
  // No button exists yet to carry these looks, so the control has to keep them and hand them to
  // each one it builds.
  control->setIconMode(LXIconButtonIconModeCentered);
  control->setIconInsets({1, 2, 3, 4});
  control->setNumberOfSegments(2);
  for (const auto& segment : control->segments()) {
    EXPECT_EQ(segment->iconMode(), LXIconButtonIconModeCentered);
    EXPECT_EQ(segment->iconInsets(), (UIEdgeInsets{1, 2, 3, 4}));
    EXPECT_EQ(segment->titleFont(), control->titleFont());
  }
  // The same colour changes nothing; another repaints every segment.
  Ref<UIImage> before = control->segmentBackgroundImage();
  // Images are compared by reference; holding the old one in before means a repainted image cannot
  // reuse its address and pass for it.
  control->setSegmentBackgroundColor(control->segmentBackgroundColor());
  EXPECT_EQ(control->segmentBackgroundImage(), before);
  control->setSegmentBackgroundColor(zk_redColor());
  EXPECT_NE(control->segmentBackgroundImage(), before);
  EXPECT_EQ(control->segments()[1]->backgroundImageForState(UIControlStateNormal), control->segmentBackgroundImage());
  // Rebuilding with another count selects the first and drops titles.
  control->setTitle("x", UIControlStateNormal, 1);
  control->setSelectedSegmentIndex(1);
  control->setNumberOfSegments(3);
  EXPECT_EQ(control->selectedSegmentIndex(), 0);
  EXPECT_EQ(control->segments()[1]->titleForState(UIControlStateNormal), "");
  control->setSelectedSegmentIndex(2);
  control->setNumberOfSegments(3);  // the same count only selects the first
  EXPECT_EQ(control->selectedSegmentIndex(), 0);
  EXPECT_FALSE(control->segments()[2]->isSelected());
}

TEST_F(LXSegmentedControlTest, IndexesOutsideTheSegmentsAreRefused) {
  auto control = LXSegmentedControl::create(CGRectMake(0, 0, 200, 30));
  control->setNumberOfSegments(2);
  ScopedLogCapture log;
  control->setSelectedSegmentIndex(2);
  control->setSelectedSegmentIndex(-3);
  EXPECT_EQ(control->buttonAtIndex(5), nullptr);
  control->setTitle("t", UIControlStateNormal, 2);
  control->setIcon(zk_solidColorImageWithColor(zk_redColor()), UIControlStateNormal, 9);
  EXPECT_EQ(control->selectedSegmentIndex(), 0);
  EXPECT_TRUE(log.contains("setSelectedSegmentIndex: index 2 is outside the 2 segments."));
  // The message prints the index as an unsigned 64-bit number, so -3 appears as 2^64 - 3.
  EXPECT_TRUE(log.contains("setSelectedSegmentIndex: index 18446744073709551613 is outside the 2 segments."));
  EXPECT_TRUE(log.contains("buttonAtIndex: index 5 is outside the 2 segments."));
  EXPECT_TRUE(log.contains("setIcon: index 9 is outside the 2 segments."));
  EXPECT_EQ(control->buttonAtIndex(1), control->segments()[1]);
}

}  // namespace
