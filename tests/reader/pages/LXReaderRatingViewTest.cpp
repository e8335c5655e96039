/*
 * Checks how a row of five stars turns touches into a value from 0 to 1 and a value back into lit
 * stars. Touches come from a driver in window coordinates; the row sits at the window's origin, so
 * both coordinate systems agree until a test moves it. The delegate log shows the order of
 * tracking calls, and a key-value observer shows which assignments count as changes.
 */
#include "reader/pages/LXReaderRatingView.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/dispatch/ManualClock.h"
#include "platform/dispatch/PumpMain.h"
#include "platform/uikit/UITouchDriver.h"
#include "platform/uikit/UIWindow.h"
#include "ui/look/ZKUIInterface.h"

namespace {

class RecordingRatingDelegate : public LXReaderRatingViewDelegate {
 public:
  std::vector<std::string> calls;
  void ratingViewWillBeginTracking(LXReaderRatingView&) override { calls.push_back("begin"); }
  void ratingViewDidContinueTracking(LXReaderRatingView&) override { calls.push_back("continue"); }
  void ratingViewDidEndTracking(LXReaderRatingView&) override { calls.push_back("end"); }
};

// Counts notifications whatever their key path, so it should be registered for a single key.
class NoticeCounter : public NSObject {
 public:
  int notices = 0;
  void observeValueForKeyPath(const std::string&, NSObject*, const NSKeyValueChangeRecord&, void*) override { ++notices; }
};

class LXReaderRatingViewTest : public ::testing::Test {
 protected:
  LXReaderRatingViewTest() {
    window->makeKeyAndVisible();
    // Five stars of 25 points with gaps of 4 make 5 × 25 + 4 × 4 = 141, the intrinsic width
    // checked below.
    rating->setFrame(CGRectMake(0, 0, 141, 25));
    rating->setDelegate(delegate);
    window->addSubview(rating);
    rating->layoutIfNeeded();
  }
  void TearDown() override { pumpMainUntilIdle(); }

  ScopedManualClock clock;
  Ref<UIWindow> window = UIWindow::create(CGRectMake(0, 0, 375, 667));
  UITouchDriver driver{window, clock.clock()};
  Ref<LXReaderRatingView> rating = std::make_shared<LXReaderRatingView>();
  Ref<RecordingRatingDelegate> delegate = std::make_shared<RecordingRatingDelegate>();
};

// The star under the finger counts as a whole: 57.5 / 29 lies in the second star, giving 2 / 5 =
// 0.4, while 140 lies in the fifth and gives 1.
TEST_F(LXReaderRatingViewTest, TouchesSetWholeStars) {
  const struct {
    double x;
    float value;
  } rows[] = {
      {58, 0.6f},   // the left edge of the third star (2 × 29)
      {57.5, 0.4f}, // just left of it
      {140, 1.0f},
      {0, 0.2f},
  };
  for (const auto& row : rows) {
    delegate->calls.clear();
    driver.tap(CGPointMake(row.x, 12));
    pumpMainUntilIdle();
    EXPECT_FLOAT_EQ(rating->value(), row.value) << row.x;
    ASSERT_FALSE(delegate->calls.empty());
    EXPECT_EQ(delegate->calls.front(), "begin");
    EXPECT_EQ(delegate->calls.back(), "end");
  }
  // Left of the first star: no star.
  rating->setFrame(CGRectMake(20, 0, 141, 25));
  rating->layoutIfNeeded();
  driver.drag(CGPointMake(30, 12), CGPointMake(10, 12));
  pumpMainUntilIdle();
  EXPECT_FLOAT_EQ(rating->value(), 0.0f);
}

TEST_F(LXReaderRatingViewTest, ValueAndHighlightedCount) {
  rating->setValue(0.5f);
  EXPECT_EQ(rating->numberOfHighlightedPentagrams(), 3u);  // lroundf(2.5)
  // Three lit stars are the layers 0 to 2, so index 3 is the first grey one.
  EXPECT_EQ(rating->pentagramLayers()[2]->fillColor(), zk_redColor()->CGColor());
  EXPECT_EQ(rating->pentagramLayers()[3]->fillColor(), zk_lightGrayColor()->CGColor());
  // Out of range values light no star that does not exist.
  rating->setValue(3.0f);
  EXPECT_EQ(rating->numberOfHighlightedPentagrams(), 5u);
  rating->setValue(-1.0f);
  EXPECT_EQ(rating->numberOfHighlightedPentagrams(), 0u);

  auto counter = std::make_shared<NoticeCounter>();
  rating->addObserver(counter.get(), "value", {}, nullptr);
  rating->setValue(0.4f);
  EXPECT_EQ(counter->notices, 1);
  // Neither an equal value nor one that is not a number changes the value or notifies observers.
  rating->setValue(0.4f);
  rating->setValue(std::nanf(""));
  EXPECT_EQ(counter->notices, 1);
  EXPECT_FLOAT_EQ(rating->value(), 0.4f);
  // The observer is registered as a raw pointer, so it is taken off before the counter goes away.
  rating->removeObserver(counter.get(), "value");
}

TEST_F(LXReaderRatingViewTest, GeometryAndEmptyRow) {
  EXPECT_EQ(rating->intrinsicContentSize(), (CGSize{141, 25}));
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(rating->pentagramLayers()[i]->frame().origin.x, i * 29.0);
  ASSERT_TRUE(rating->pentagramLayers()[0]->path());
  // With no stars a highlighted count cannot be turned into a fraction, so setting it leaves the
  // value at 0.2, and the count reads 0.
  rating->setNumberOfPentagrams(0);
  EXPECT_EQ(rating->intrinsicContentSize(), CGSizeZero);
  rating->setValue(0.2f);
  rating->setNumberOfHighlightedPentagrams(3);
  EXPECT_FLOAT_EQ(rating->value(), 0.2f);
  EXPECT_EQ(rating->numberOfHighlightedPentagrams(), 0u);
}

}  // namespace
