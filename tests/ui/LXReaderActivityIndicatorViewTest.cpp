/*
 * Exercises the spinner at three levels: its animation state, its measured size and the pixels of
 * its ring. The state tests read the rotation back from the animatable layer, since that layer
 * turns and not the view's own. The gradient tests call the ring's static fill functions on raw
 * buffers, where exact bytes can be compared. The last test renders a whole window under a manual
 * clock so that the angle of the ring is known.
 */
#include "ui/controls/LXReaderActivityIndicatorView.h"

#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

#include "tests/support/KeyPathRecorder.h"

#include "platform/dispatch/DispatchQueue.h"
#include "platform/dispatch/ManualClock.h"
#include "platform/dispatch/PumpMain.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/uikit/UIWindow.h"
#include "ui/look/ZKUIInterface.h"

namespace {

using Ring = _LXReaderActivityIndicatorViewAnimatableLayer;

struct RGBA {
  uint32_t r, g, b, a;
  bool operator==(const RGBA&) const = default;
};
// Splits a pixel packed as alpha, red, green, blue from the high byte down: 0xff71ceb5 gives r
// 0x71, g 0xce, b 0xb5 and a 0xff.
RGBA unpack(uint32_t p) { return {(p >> 16) & 0xff, (p >> 8) & 0xff, p & 0xff, p >> 24}; }

TEST(LXReaderActivityIndicatorViewTest, HiddenUntilStartedAndOneAnimationForTwoStarts) {
  auto spinner = LXReaderActivityIndicatorView::create();
  EXPECT_TRUE(spinner->isHidden());
  EXPECT_FALSE(spinner->isAnimating());
  EXPECT_FALSE(spinner->isUserInteractionEnabled());
  EXPECT_FALSE(spinner->isOpaque());
  EXPECT_EQ(spinner->contentMode(), UIViewContentModeRedraw);
  EXPECT_EQ(spinner->contentHuggingPriorityForAxis(UILayoutConstraintAxisHorizontal), 1000);
  EXPECT_EQ(spinner->contentCompressionResistancePriorityForAxis(UILayoutConstraintAxisVertical), 1000);
  spinner->startAnimating();
  // A repeated start must leave the running turn alone; a second rotation would show up as a
  // second key below.
  spinner->startAnimating();
  EXPECT_FALSE(spinner->isHidden());
  ASSERT_EQ(spinner->animatableLayer()->animationKeys().size(), 1u);
  auto rotation = std::dynamic_pointer_cast<CABasicAnimation>(
      spinner->animatableLayer()->animationForKey(spinner->animatableLayer()->animationKeys()[0]));
  ASSERT_TRUE(rotation);
  EXPECT_EQ(rotation->keyPath(), "transform.rotation.z");
  // The turn is given as a relative amount, one full circle, so it doesn't depend on the angle it
  // starts from.
  EXPECT_DOUBLE_EQ(std::get<double>(rotation->byValue()), 2 * std::numbers::pi);
  EXPECT_DOUBLE_EQ(rotation->duration(), 1.0);
  EXPECT_TRUE(std::isinf(rotation->repeatCount()));
  // Only the ring turns.
  EXPECT_TRUE(spinner->layer()->animationKeys().empty());
  spinner->stopAnimating();
  EXPECT_TRUE(spinner->isHidden());
  EXPECT_TRUE(spinner->animatableLayer()->animationKeys().empty());
  // The spinner is already stopped here, so changing the flag has to update visibility at once and
  // not wait for the next stop.
  spinner->setHidesWhenStopped(false);
  EXPECT_FALSE(spinner->isHidden());
  // The flag alone adds no animation.
  spinner->setAnimating(true);
  EXPECT_TRUE(spinner->animatableLayer()->animationKeys().empty());
  pumpMainUntilIdle();
}

TEST(LXReaderActivityIndicatorViewTest, DurationFollowsTheVelocityAndARunningTurnRestarts) {
  auto spinner = LXReaderActivityIndicatorView::create();
  EXPECT_DOUBLE_EQ(spinner->duration(), 1.0);
  auto recorder = std::make_shared<KeyPathRecorder>();
  // The observer is passed as a raw pointer, so it is removed again below while the recorder is
  // still alive.
  spinner->addObserver(recorder.get(), "duration", NSKeyValueObservingOptions{}, nullptr);
  spinner->startAnimating();
  // The duration is a full circle divided by the speed: 2π / 4π = 0.5 seconds. The running
  // rotation is replaced, which is why it is fetched again from the layer and there is still one
  // key.
  spinner->setAngularVelocity(4 * std::numbers::pi);
  EXPECT_DOUBLE_EQ(spinner->duration(), 0.5);
  EXPECT_EQ(recorder->heard, std::vector<std::string>{"duration"});
  ASSERT_EQ(spinner->animatableLayer()->animationKeys().size(), 1u);
  auto rotation = std::dynamic_pointer_cast<CABasicAnimation>(
      spinner->animatableLayer()->animationForKey(spinner->animatableLayer()->animationKeys()[0]));
  EXPECT_DOUBLE_EQ(rotation->duration(), 0.5);
  // The sign affects the direction alone: the duration uses the magnitude and stays 0.5, while
  // byValue becomes -2π.
  spinner->setAngularVelocity(-4 * std::numbers::pi);
  EXPECT_DOUBLE_EQ(spinner->duration(), 0.5);
  rotation = std::dynamic_pointer_cast<CABasicAnimation>(
      spinner->animatableLayer()->animationForKey(spinner->animatableLayer()->animationKeys()[0]));
  EXPECT_DOUBLE_EQ(std::get<double>(rotation->byValue()), -2 * std::numbers::pi);
  spinner->removeObserver(recorder.get(), "duration");
  spinner->stopAnimating();
  pumpMainUntilIdle();
}

TEST(LXReaderActivityIndicatorViewTest, IntrinsicSizeWithAndWithoutTheIcon) {
  auto spinner = LXReaderActivityIndicatorView::create();
  ASSERT_TRUE(spinner->image());
  EXPECT_EQ(spinner->image()->size(), (CGSize{24, 24}));
  // The 24-point icon plus 14 points for the ring makes 38; without an image just the 14 remain.
  EXPECT_EQ(spinner->intrinsicContentSize(), (CGSize{38, 38}));
  spinner->setImage(nullptr);
  EXPECT_EQ(spinner->intrinsicContentSize(), (CGSize{14, 14}));
  spinner->setThickness(1.25);
  EXPECT_EQ(spinner->intrinsicContentSize(), (CGSize{15, 15}));
  EXPECT_EQ(spinner->style(), 0u);
  EXPECT_EQ(spinner->currentImageTintColor(), zk_blueColor());
  EXPECT_EQ(spinner->endColorForStyle(1), zk_darkBackgroundColor());
  // Style 2 has no start colour, so callers must expect null from this look-up.
  EXPECT_FALSE(spinner->startColorForStyle(2));
}

TEST(LXReaderActivityIndicatorViewTest, StyleZeroGradientRunsFromEndOnTheRightToStartOnTheLeft) {
  uint32_t start = Ring::packedColor(*zk_greenColor());
  uint32_t end = Ring::packedColor(*zk_lightBackgroundColor());
  EXPECT_EQ(start, 0xff71ceb5u);
  const uint64_t w = 40, h = 40;
  std::vector<uint32_t> pixels(w * h);
  Ring::fillConicalGradient(reinterpret_cast<uint8_t*>(pixels.data()), w, h, w * 4, start, end, nullptr);
  // Pixels are indexed as row * w + column, so these two are the right and left ends of row 20.
  // The expected bytes are exact, which means that a change in the rounding of the blend fails
  // here even if it can't be seen.
  EXPECT_EQ(unpack(pixels[20 * w + 39]), (RGBA{247, 248, 248, 254}));  // t = 0
  EXPECT_EQ(unpack(pixels[20 * w + 0]), (RGBA{112, 205, 180, 254}));   // t = 254
  // The halves mirror each other about the centre row.
  EXPECT_EQ(pixels[10 * w + 5], pixels[30 * w + 5]);
}

TEST(LXReaderActivityIndicatorViewTest, ParallelRowsEqualASerialFill) {
  // A stride of 512 exceeds the 101 * 4 = 404 bytes of a row. Both buffers start zeroed and are
  // compared whole, so a write into the 108 bytes of padding by just one of the two fills would
  // also be noticed.
  const uint64_t w = 101, h = 77, stride = 512;
  std::vector<uint8_t> serial(stride * h), parallel(stride * h);
  uint32_t start = Ring::packedColor(*UIColor::colorWithRed(0.9, 0.1, 0.4, 0.8));
  uint32_t end = Ring::packedColor(*UIColor::colorWithWhite(0.3, 1));
  Ring::fillConicalGradient(serial.data(), w, h, stride, start, end, nullptr);
  Ref<DispatchQueue> queue = DispatchQueue::createConcurrent("test.gradient");
  // Both buffers are read straight after this call, so the fill must have finished its rows on the
  // queue before it returns.
  Ring::fillConicalGradient(parallel.data(), w, h, stride, start, end, queue.get());
  EXPECT_EQ(serial, parallel);
}

TEST(LXReaderActivityIndicatorViewTest, EmptyBoundsDrawNothing) {
  Ref<CGContext> context = CGContext::createBitmap(4, 4, 1);
  Ring::drawConicalGradient(*context, CGRectZero, zk_greenColor(), zk_whiteColor(), "test");
  // A rectangle with one zero side counts as empty too, even though its origin and height are not
  // zero.
  Ring::drawConicalGradient(*context, CGRectMake(1, 1, 0, 3), zk_greenColor(), zk_whiteColor(), "test");
  Ref<CGImage> image = context->makeImage();
  for (size_t y = 0; y < 4; ++y)
    for (size_t x = 0; x < 4; ++x) EXPECT_EQ(image->pixelAt(x, y), 0u);
  // A spinner drawn before its first layout.
  Ref<UIWindow> window = UIWindow::create(CGRectMake(0, 0, 50, 50));
  auto spinner = LXReaderActivityIndicatorView::create();
  // A stopped spinner is hidden by default and would not be drawn; turning the flag off makes the
  // snapshot reach its drawing code.
  spinner->setHidesWhenStopped(false);
  window->addSubview(spinner);
  window->makeKeyAndVisible();
  EXPECT_TRUE(window->snapshotImage());
}

TEST(LXReaderActivityIndicatorViewTest, DrawsARingAroundATintedIcon) {
  ScopedDeviceProfile profile("iphone-4.7");
  // The ring turns as time passes: the picture is taken at the turn's start.
  ScopedManualClock clock;
  Ref<UIWindow> window = UIWindow::create(CGRectMake(0, 0, 60, 60));
  window->setBackgroundColor(UIColor::whiteColor());
  auto spinner = LXReaderActivityIndicatorView::create(CGRectMake(11, 11, 38, 38));
  spinner->setThickness(3);
  spinner->startAnimating();
  window->addSubview(spinner);
  window->makeKeyAndVisible();
  Ref<CGImage> shot = window->snapshotImage();
  // The window is 60 points wide and the profile draws at scale 2, hence 120 pixels.
  ASSERT_EQ(shot->width(), 120u);
  // The ring's left edge is near the start colour (green), its right near the end colour.
  RGBA left = unpack(shot->pixelAt(2 * 12 + 1, 60)), right = unpack(shot->pixelAt(2 * 48 - 2, 60));
  // The left sample is pixel 25, or 12.5 points, the middle of a 3-point ring that starts at x =
  // 11. The tolerance allows for blending along the gradient and at the edges.
  EXPECT_NEAR(left.r, 0x71, 12);
  EXPECT_NEAR(left.g, 0xce, 12);
  EXPECT_GT(right.r, 230u);
  // Inside the ring, away from the icon: the window's white.
  EXPECT_EQ(shot->pixelAt(2 * 30, 2 * 16) & 0xffffff, 0xffffffu);
  spinner->stopAnimating();
  pumpMainUntilIdle();
}

}  // namespace
