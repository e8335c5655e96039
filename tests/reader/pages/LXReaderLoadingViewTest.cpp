/*
 * These tests check a download progress view both by its properties and by the pixels it draws.
 * The fixture lays the view out in a window of known size and colour, and the tests then change
 * value, failed state and style. Helper functions compare colours and read a pixel at a point of
 * the track out of a window snapshot. The value and the failed state are separate: progress keeps
 * moving during a failure, and the percentage comes back when the failure is cleared.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>

#include "platform/uikit/UIWindow.h"
#include "reader/pages/LXReaderLoadingView.h"
#include "ui/look/ZKUIInterface.h"

namespace {

// Two null colours do not count as equal, so a colour that was never set fails the check instead
// of matching another missing one.
bool sameColor(const Ref<UIColor>& a, const Ref<UIColor>& b) { return a && b && a->isEqual(*b); }

// The track's pixel colour at a point in its own coordinates, read from the window.
CGColor pixelOfTrack(UIWindow& window, const _LXReaderLoadingViewTrackView& track, CGPoint point) {
  Ref<CGImage> image = window.snapshotImage();
  // Snapshot pixels per point. At a scale of 2, track point (100, 2.5) is window point (120, 300)
  // and pixel (240, 600).
  const double scale = double(image->width()) / window.bounds().size.width;
  const CGPoint inWindow = track.convertPointToView(point, &window);
  return image->colorAt(size_t(inWindow.x * scale), size_t(inWindow.y * scale));
}

// Compares the colour channels and leaves alpha out. The tolerance of 0.02 is about 5 steps of
// 255, enough for rounding in the drawing.
bool near(const CGColor& a, const UIColor& b) {
  const CGColor c = b.CGColor();
  return std::abs(a.red - c.red) < 0.02 && std::abs(a.green - c.green) < 0.02 && std::abs(a.blue - c.blue) < 0.02;
}

struct LXReaderLoadingViewTest : ::testing::Test {
  void SetUp() override {
    // The tests compare English texts, so the locale is set before the view is created.
    setenv("LC_ALL", "en_US.UTF-8", 1);
    window = UIWindow::create(CGRectMake(0, 0, 340, 600));
    view = LXReaderLoadingView::create(window->bounds());
    // A known page colour, which the rounded corner of the track is later compared with.
    view->setBackgroundColor(UIColor::whiteColor());
    window->addSubview(view);
    window->layoutIfNeeded();
  }
  Ref<UIWindow> window;
  Ref<LXReaderLoadingView> view;
};

TEST_F(LXReaderLoadingViewTest, TrackSpansTheWidthLessTwentyWithLineAboveAndHintBelow) {
  const CGRect track = view->trackView()->frame();
  // The width is 340 - 2 * 20 = 300, and the top is (600 - 5) / 2 = 297.5, which centres the track
  // vertically.
  EXPECT_EQ(track, CGRectMake(20, 297.5, 300, 5));
  EXPECT_EQ(view->label()->frame().origin.x, 20);
  EXPECT_EQ(view->label()->frame().size.width, 300);
  EXPECT_EQ(CGRectGetMaxY(view->label()->frame()), track.origin.y - 35);
  EXPECT_EQ(view->hintLabel()->frame().origin.y, CGRectGetMaxY(track) + 35);
  EXPECT_EQ(view->reattemptButton()->frame().size, CGSizeMake(260, 35));
  EXPECT_EQ(view->reattemptButton()->frame().origin.y, view->hintLabel()->frame().origin.y);
  // Centred: (340 - 260) / 2 = 40. The button shares the hint's top edge because it takes the
  // hint's place after a failure.
  EXPECT_EQ(view->reattemptButton()->frame().origin.x, 40);
  EXPECT_TRUE(view->reattemptButton()->isHidden());
  EXPECT_EQ(view->label()->text(), "Loading\u2026 0%");
  EXPECT_NE(view->hintLabel()->text().find("available for you to read offline"), std::string::npos);
}

TEST_F(LXReaderLoadingViewTest, HalfFillsHalfTheTrackAndZeroOnlyTheRemainingTrack) {
  const auto& track = *view->trackView();
  view->setValue(0.5);
  // Half of 300 is 150, so the samples at 100 and 200 fall on either side of the boundary, at
  // mid-height of the 5-point track.
  EXPECT_EQ(track.filledRect().size.width, 150);
  EXPECT_TRUE(near(pixelOfTrack(*window, track, {100, 2.5}), *zk_greenColor()));
  EXPECT_TRUE(near(pixelOfTrack(*window, track, {200, 2.5}), *zk_lightGrayColor()));
  // The ends are rounded with a radius of 3: the corner pixel is the page's.
  EXPECT_TRUE(near(pixelOfTrack(*window, track, {0.2, 0.2}), *UIColor::whiteColor()));

  view->setValue(0);
  EXPECT_EQ(track.filledRect().size.width, 0);
  EXPECT_TRUE(near(pixelOfTrack(*window, track, {10, 2.5}), *zk_lightGrayColor()));
  EXPECT_EQ(view->label()->text(), "Loading\u2026 0%");

  // The nearest float to 0.42 lies just under it, yet the text must say 42 and the fill must be
  // 0.42 * 300 = 126; cutting off the fraction would lose a step.
  view->setValue(0.42f);
  EXPECT_EQ(view->label()->text(), "Loading\u2026 42%");
  EXPECT_EQ(track.filledRect().size.width, 126);
}

TEST_F(LXReaderLoadingViewTest, FailureTurnsLineAndFillRedAndPutsTheButtonInTheHintsPlace) {
  view->setValue(0.3f);
  view->setFailed(true);
  EXPECT_EQ(view->label()->text(), "The download failed");
  EXPECT_TRUE(sameColor(view->label()->textColor(), zk_redColor()));
  EXPECT_TRUE(sameColor(view->trackView()->filledTrackColor(), zk_redColor()));
  EXPECT_TRUE(view->hintLabel()->isHidden());
  EXPECT_FALSE(view->reattemptButton()->isHidden());
  EXPECT_TRUE(near(pixelOfTrack(*window, *view->trackView(), {50, 2.5}), *zk_redColor()));

  // A value while failed moves the red fill and keeps the failure text.
  view->setValue(0.8f);
  // 0.8 * 300 = 240. The sample at 230 lies beyond the earlier 90-point fill, so it is red only if
  // the track was drawn again.
  EXPECT_EQ(view->trackView()->filledRect().size.width, 240);
  EXPECT_EQ(view->label()->text(), "The download failed");
  EXPECT_TRUE(near(pixelOfTrack(*window, *view->trackView(), {230, 2.5}), *zk_redColor()));

  view->setFailed(false);
  // The 80 was set during the failure, so the view must have stored it while the text stayed the
  // same.
  EXPECT_EQ(view->label()->text(), "Loading\u2026 80%");
  EXPECT_TRUE(sameColor(view->label()->textColor(), zk_greenColor()));
  EXPECT_TRUE(sameColor(view->trackView()->filledTrackColor(), zk_greenColor()));
  EXPECT_FALSE(view->hintLabel()->isHidden());
  EXPECT_TRUE(view->reattemptButton()->isHidden());
}

TEST_F(LXReaderLoadingViewTest, DarkStyleGreysTrackAndHintButKeepsTheLineGreen) {
  const Ref<UIColor> grey = UIColor::colorWithRed(0.4, 0.4, 0.4, 1);
  view->setStyle(1);
  EXPECT_TRUE(sameColor(view->trackView()->remainingTrackColor(), grey));
  // The hint is an attributed string, so its colour is read from the text and not from the label.
  auto hintColor = view->hintLabel()->attributedText()->attributeAtIndexAs<UIColor>(NSForegroundColorAttributeName, 0);
  EXPECT_TRUE(sameColor(hintColor, grey));
  EXPECT_TRUE(sameColor(view->label()->textColor(), zk_greenColor()));
  EXPECT_EQ(view->reattemptButton()->style(), 1u);
  auto paragraph =
      view->hintLabel()->attributedText()->attributeAtIndexAs<NSParagraphStyle>(NSParagraphStyleAttributeName, 0);
  EXPECT_EQ(paragraph->minimumLineHeight, 18);
  EXPECT_EQ(paragraph->alignment, NSTextAlignmentCenter);
}

TEST_F(LXReaderLoadingViewTest, ChangesBelowTheFloatEpsilonAreIgnored) {
  view->setValue(0.5f);
  // 0.5f + 5e-8f rounds to the next float after 0.5, so the two values really differ, but by about
  // 6e-8, less than the float epsilon of about 1.2e-7.
  view->setValue(0.5f + 5e-8f);
  EXPECT_EQ(view->value(), 0.5f);
}

TEST(LXReaderLoadingViewDeathTest, UnknownStyleStops) {
  // The view is created inside the statement, so all of it happens in the child process that is
  // expected to die.
  EXPECT_DEATH(
      {
        auto view = LXReaderLoadingView::create(CGRectMake(0, 0, 100, 100));
        view->setStyle(2);
      },
      "Unrecognized style 2.");
}

}  // namespace
