#include "ui/widgets/LXScrollableToolbarController.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/dispatch/ManualClock.h"
#include "platform/dispatch/PumpMain.h"
#include "platform/foundation/DeviceProfile.h"

namespace {

class Recorder : public LXScrollableToolbarControllerDelegate {
 public:
  std::vector<CGRect> frames;
  void scrollableToolbarControllerDidChangeToolbarFrame(LXScrollableToolbarController&, CGRect frame) override {
    frames.push_back(frame);
  }
};

// The toolbar rests at y 300 in a 375-point row and docks at y 64, 20 points
// in on each side; it starts narrowing 100 points down.
class LXScrollableToolbarControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    scrollView_->setContentSize({375, 3000});
    controller_->setInitialY(300);
    controller_->setDelegate(recorder_);
  }

  // Places the toolbar for the content offset that puts its y at `y`.
  CGRect frameAt(double y) {
    scrollView_->setContentOffset({0, 300 - y});
    controller_->updateToolbarFrame();
    return toolbar_->frame();
  }

  const CGRect bottom_ = CGRectMake(0, 300, 375, 44);
  const CGRect top_ = CGRectMake(20, 64, 335, 44);
  Ref<UIScrollView> scrollView_ = UIScrollView::create(CGRectMake(0, 0, 375, 667));
  Ref<UIView> toolbar_ = UIView::create();
  Ref<LXScrollableToolbarController> controller_ =
      std::make_shared<LXScrollableToolbarController>(scrollView_, toolbar_, top_, bottom_, 100);
  Ref<Recorder> recorder_ = std::make_shared<Recorder>();
};

TEST_F(LXScrollableToolbarControllerTest, TheFourZones) {
  controller_->setTransformBlock(LXScrollableToolbarController::transformBlockWithType(1));
  EXPECT_EQ(frameAt(350), bottom_);  // pulled down
  EXPECT_EQ(frameAt(300), bottom_);
  EXPECT_EQ(frameAt(200), CGRectMake(0, 200, 375, 44));
  EXPECT_EQ(frameAt(100), CGRectMake(0, 100, 375, 44));
  EXPECT_EQ(frameAt(80), CGRectMake(20, 80, 335, 44));  // 40 narrower 20 past
  EXPECT_EQ(frameAt(64), top_);
  EXPECT_EQ(frameAt(-500), top_);
  EXPECT_EQ(recorder_->frames.size(), 7u);  // told every time
  frameAt(-500);
  EXPECT_EQ(recorder_->frames.size(), 8u);
}

TEST_F(LXScrollableToolbarControllerTest, QuarterCircleEdgesOnDevicePixels) {
  for (const char* profile : {"ipad", "iphone-4.7", "iphone-5.5"}) {
    SCOPED_TRACE(profile);
    ScopedDeviceProfile device(profile);
    for (uint64_t type : {0u, 1u}) {
      controller_->setTransformBlock(LXScrollableToolbarController::transformBlockWithType(type));
      const CGRect frame = frameAt(90);  // 10 past midY: sqrt(300) = 17.32
      EXPECT_EQ(frame.origin.x, 17);
      EXPECT_EQ(frame.size.width, type == 1 ? 375 - 34 : 375 - 17);
    }
  }
  // The y follows the scroll rounded down to device pixels.
  ScopedDeviceProfile phone("iphone-4.7");
  scrollView_->setContentOffset({0, 300 - 150.3});
  controller_->updateToolbarFrame();
  EXPECT_EQ(toolbar_->frame().origin.y, 150);
}

TEST_F(LXScrollableToolbarControllerTest, NoBlockJumpsToTheTopShape) {
  EXPECT_EQ(LXScrollableToolbarController::transformBlockWithType(2), nullptr);
  controller_->setTransformBlock(LXScrollableToolbarController::transformBlockWithType(2));
  EXPECT_EQ(frameAt(99), CGRectMake(20, 99, 335, 44));
}

TEST_F(LXScrollableToolbarControllerTest, StopsOnTheStretchSnapToTheNearerEnd) {
  ScopedManualClock clock;
  struct Row {
    double y;
    double offset;  // after stabilizing
  } rows[] = {
      {82, 300 - 100},     // half-way: down to midY
      {90, 300 - 100},
      {70, 300 - 64},      // near the top frame
      {64, 300 - 64},      // at an end: left alone
      {150, 300 - 150},    // below midY: left alone
  };
  for (const Row& row : rows) {
    scrollView_->setContentOffset({0, 300 - row.y});
    controller_->stabilizeToolbarFrame();
    clock.advance(1);
    pumpMainUntilIdle();
    EXPECT_EQ(scrollView_->contentOffset(), (CGPoint{0, row.offset})) << row.y;
  }
}

}  // namespace
