/*
 * Shows images of known size in a 320 by 480 view and checks the zoom scales, the centring insets
 * and the two zoom flags that observers can watch. The scales follow from the image and the view's
 * width, so most tests change one of these or the zoom itself and compare with worked numbers.
 * Taps and pinches come from a touch driver on a manual clock, which has to be moved on before a
 * gesture's result can be read.
 */
#include "reader/navigation/LXReaderZoomableImageView.h"

#include <gtest/gtest.h>

#include "platform/dispatch/ManualClock.h"
#include "platform/dispatch/PumpMain.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/uikit/UIGraphics.h"
#include "platform/uikit/UITouchDriver.h"
#include "platform/uikit/UIWindow.h"

namespace {

// Draws nothing, since only the size matters. At scale 1 a point is a pixel. The image must be
// fetched before the context is ended.
Ref<UIImage> imageOfSize(CGSize size) {
  UIGraphicsBeginImageContextWithOptions(size, true, 1);
  Ref<UIImage> image = UIGraphicsGetImageFromCurrentImageContext();
  UIGraphicsEndImageContext();
  return image;
}

// Counts the announcements of the two observable keys.
class ZoomWatcher : public NSObject {
 public:
  void observeValueForKeyPath(const std::string& keyPath, NSObject*, const NSKeyValueChangeRecord&, void*) override {
    announced.push_back(keyPath);
  }
  std::vector<std::string> announced;
};

class LXReaderZoomableImageViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window->makeKeyAndVisible();
    window->addSubview(view);
    view->setImage(image);
    // Observing starts after the image is set, so the first fit is not recorded and each test
    // begins with an empty list.
    view->addObserver(watcher.get(), "zoomedMinimally", 0, nullptr);
    view->addObserver(watcher.get(), "zoomedMaximally", 0, nullptr);
  }
  void TearDown() override {
    // Each key is unregistered while both the view and the watcher still exist.
    view->removeObserver(watcher.get(), "zoomedMinimally");
    view->removeObserver(watcher.get(), "zoomedMaximally");
  }
  void doubleTap() {
    driver.tap({160, 240}, 2);
    // Gives the zoom animation time to end, and keeps the next tap from joining this one.
    driver.wait(1);
  }

  ScopedDeviceProfile profile{"iphone-4.7"};
  ScopedManualClock clock;
  Ref<UIWindow> window = UIWindow::create(CGRectMake(0, 0, 320, 480));
  Ref<LXReaderZoomableImageView> view = LXReaderZoomableImageView::create(CGRectMake(0, 0, 320, 480));
  Ref<UIImage> image = imageOfSize({100, 50});
  Ref<ZoomWatcher> watcher = std::make_shared<ZoomWatcher>();
  UITouchDriver driver{window, clock.clock()};
};

// The fit is 320 / 100 = 3.2, and the other scales are twice and three times that; the lower limit
// is 0.5. The image is then 160 high, which leaves (480 - 160) / 2 = 160 above and below.
TEST_F(LXReaderZoomableImageViewTest, AnImageFitsTheWidthAndIsCentredVertically) {
  EXPECT_DOUBLE_EQ(view->initialZoomScale(), 3.2);
  EXPECT_DOUBLE_EQ(view->optimizedZoomScale(), 6.4);
  EXPECT_DOUBLE_EQ(view->maximumZoomScale(), 9.6);
  EXPECT_DOUBLE_EQ(view->minimumZoomScale(), 0.5);
  EXPECT_DOUBLE_EQ(view->zoomScale(), 3.2);
  EXPECT_DOUBLE_EQ(view->contentInset().top, 160);
  EXPECT_DOUBLE_EQ(view->contentInset().bottom, 160);
  EXPECT_DOUBLE_EQ(view->contentInset().left, 0);
  EXPECT_TRUE(view->isZoomedMinimally());
  EXPECT_FALSE(view->isZoomedMaximally());
}

TEST_F(LXReaderZoomableImageViewTest, ATallImageScrollsFromItsTop) {
  view->setImage(imageOfSize({100, 400}));
  EXPECT_DOUBLE_EQ(view->zoomScale(), 3.2);
  // At 3.2 the image is 1280 high, more than the view's 480, so there is no room to centre.
  EXPECT_DOUBLE_EQ(view->contentInset().top, 0);
  EXPECT_DOUBLE_EQ(view->contentOffset().y, 0);
}

TEST_F(LXReaderZoomableImageViewTest, DoubleTapsToggleBetweenTheFitAndTwiceIt) {
  doubleTap();
  EXPECT_DOUBLE_EQ(view->zoomScale(), 6.4);
  // The flag refers to the double-tap scale of 6.4, not to the pinch limit of 9.6.
  EXPECT_TRUE(view->isZoomedMaximally());
  doubleTap();
  EXPECT_DOUBLE_EQ(view->zoomScale(), 3.2);
  EXPECT_TRUE(view->isZoomedMinimally());
}

TEST_F(LXReaderZoomableImageViewTest, ADoubleTapAfterPinchingOutsideTheRangeReturnsToTheFit) {
  // One scale below the fit and one above twice the fit; both go back to 3.2, not on to 6.4.
  for (double pinched : {1.0, 8.0}) {
    view->setZoomScale(pinched);
    doubleTap();
    EXPECT_DOUBLE_EQ(view->zoomScale(), 3.2) << pinched;
  }
}

TEST_F(LXReaderZoomableImageViewTest, PinchesBetweenTheEndsAnnounceNothing) {
  driver.pinch({160, 240}, 100, 150);  // 3.2 × 1.5 = 4.8
  EXPECT_NEAR(view->zoomScale(), 4.8, 1e-9);
  EXPECT_TRUE(watcher->announced.empty());
  view->setZoomScale(6.4);
  // Reaching the upper end announces both keys, once each and in this order.
  EXPECT_EQ(watcher->announced, (std::vector<std::string>{"zoomedMinimally", "zoomedMaximally"}));
}

TEST_F(LXReaderZoomableImageViewTest, PinchesStopAtTheLimits) {
  driver.pinch({160, 240}, 20, 300);
  EXPECT_DOUBLE_EQ(view->zoomScale(), 9.6);
  driver.pinch({160, 240}, 300, 20);
  // Each pinch divides the scale by 15. The first gives 9.6 / 15 = 0.64, still above the limit, so
  // a second is needed to reach 0.5.
  driver.pinch({160, 240}, 300, 20);
  EXPECT_DOUBLE_EQ(view->zoomScale(), 0.5);
  // Smaller than the view both ways: centred both ways.
  EXPECT_DOUBLE_EQ(view->contentInset().left, (320 - 50) / 2.0);
  // At 0.5 the image is 50 by 25, so the insets are 135 at the side and 227.5 at the top.
  EXPECT_DOUBLE_EQ(view->contentInset().top, (480 - 25) / 2.0);
}

TEST_F(LXReaderZoomableImageViewTest, TheSameImageAgainChangesNothing) {
  view->setZoomScale(5);
  // Drops whatever the zoom to 5 announced, so only the repeated image is judged.
  watcher->announced.clear();
  view->setImage(image);
  EXPECT_DOUBLE_EQ(view->zoomScale(), 5);
  EXPECT_TRUE(watcher->announced.empty());
}

TEST_F(LXReaderZoomableImageViewTest, ASizeChangeRefitsToTheNewWidth) {
  view->setZoomScale(6);
  view->setFrame(CGRectMake(0, 0, 480, 320));
  // The new width gives 480 / 100 = 4.8 and drops the zoom of 6. The image is 240 high, so 40 is
  // left above it.
  EXPECT_DOUBLE_EQ(view->initialZoomScale(), 4.8);
  EXPECT_DOUBLE_EQ(view->zoomScale(), 4.8);
  EXPECT_DOUBLE_EQ(view->contentInset().top, (320 - 240) / 2.0);
  view->setFrame(CGRectMake(10, 0, 480, 320));  // moved, not resized
  EXPECT_DOUBLE_EQ(view->zoomScale(), 4.8);
}

TEST_F(LXReaderZoomableImageViewTest, BeforeLayoutTheScalesStayOneUntilTheViewHasAWidth) {
  // With no width a fit would come out as zero, so the scales stay at 1 until a frame arrives.
  auto late = LXReaderZoomableImageView::create(CGRectZero);
  late->setImage(image);
  EXPECT_EQ(late->initialZoomScale(), 1);
  EXPECT_EQ(late->maximumZoomScale(), 1);
  EXPECT_EQ(late->zoomScale(), 1);
  late->setFrame(CGRectMake(0, 0, 320, 480));
  EXPECT_DOUBLE_EQ(late->zoomScale(), 3.2);
  // Removing the image puts the scale back to 1 and empties the content.
  late->setImage(nullptr);
  EXPECT_EQ(late->zoomScale(), 1);
  EXPECT_EQ(late->contentSize().width, 0);
}

TEST_F(LXReaderZoomableImageViewTest, TheSingleTapWaitsForTheDoubleTap) {
  int singles = 0;
  view->tapGestureRecognizer()->addTarget("count", [&](UIGestureRecognizer&) { ++singles; });
  doubleTap();
  EXPECT_EQ(singles, 0);
  driver.tap({160, 240});
  // A single tap counts only once the time for a second one has passed, so without this wait the
  // count would still be 0.
  driver.wait(1);
  EXPECT_EQ(singles, 1);
}

}  // namespace
