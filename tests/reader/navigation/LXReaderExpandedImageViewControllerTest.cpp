/*
 * Drives the full-screen image viewer through a four-chapter book in a phone window, with
 * synthetic touches and a manual clock in place of real time. The fixture builds the book and
 * window, open presents the viewer on one image, and turn drags it to a neighbour. Both end in
 * settle, which runs the clock and the main queue forward so that frames and delegate records can
 * be read. Tests that look at an animation midway advance the clock themselves, because settle
 * would run past its end.
 */
#include "reader/navigation/LXReaderExpandedImageViewController.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/dispatch/ManualClock.h"
#include "platform/dispatch/PumpMain.h"
#include "platform/foundation/CompilerWorkarounds.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/uikit/UITouchDriver.h"
#include "platform/uikit/UIWindow.h"
#include "reader/navigation/LXReaderNavigationCallbacks.h"
#include "tests/reader/navigation/NavigationFixtures.h"

namespace {

QOR_BEGIN_IGNORING_GCC_BUG_105651
std::string legendWords(int count) {
  // A space goes before each word but the first, so 2 gives "legend legend" and 0 gives an empty
  // string.
  std::string text;
  for (int i = 0; i < count; ++i) text += (i ? " " : "") + std::string("legend");
  return text;
}
QOR_END_IGNORING_GCC_BUG_105651

class RecordingViewerDelegate : public LXReaderExpandedImageViewControllerDelegate {
 public:
  void readerExpandedImageViewControllerWillDismiss(LXReaderExpandedImageViewController& viewer, bool animated,
                                                    bool changed) override {
    // Kept in the order animated, changed; the tests compare whole pairs, so {true, true} is an
    // animated close on another image.
    dismissals.push_back({animated, changed});
    shownWhenClosing = {viewer.imageBlockID(), viewer.chapterIndex()};
  }
  void readerExpandedImageViewControllerDidClickRecommendButton(LXReaderExpandedImageViewController&,
                                                                LXReaderOverlayButton&, UIEvent*) override {
    ++recommendations;
  }
  void didFinishAnimating(UIPageViewController&, bool, const std::vector<Ref<UIViewController>>&, bool) override {
    // Counts each report without looking at its flags, so tests also check which image is shown to
    // know where a turn ended.
    ++turns;
  }
  std::vector<std::pair<bool, bool>> dismissals;
  std::pair<uint64_t, uint64_t> shownWhenClosing;
  int recommendations = 0;
  int turns = 0;
};

// Text in chapters 0 and 2; images 12 (with a legend) and 14 in chapter 1, 30 in chapter 3.
class LXReaderExpandedImageViewControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // In reading order the images are 12, 14 and 30. Chapter 2 has text alone, so a turn from 14
    // to 30 has to pass over a whole chapter. The 400-word legend on 30 is there to outgrow the
    // legend's band.
    book.publication->chapters = {
        book.chapter(NavigationBook::paragraphs(2)),
        book.chapter(NavigationBook::expandableImage(12, 1, "A harbour at dawn") + "," +
                         NavigationBook::expandableImage(14, 2),
                     {{"image/1", NavigationBook::png(100, 50)}, {"image/2", NavigationBook::png(100, 50)}}),
        book.chapter(NavigationBook::paragraphs(2)),
        book.chapter(NavigationBook::expandableImage(30, 1, legendWords(400)),
                     {{"image/1", NavigationBook::png(100, 50)}})};
    context = book.open();
    // A fatal failure in SetUp makes the test framework skip the test body, so no test runs with a
    // null context.
    ASSERT_TRUE(context);
    window->setRootViewController(root);
    window->makeKeyAndVisible();
  }
  void TearDown() override {
    // Some tests end with the viewer still open. It is closed here and the queue drained while the
    // window, clock and context still exist.
    root->dismissViewControllerAnimated(false);
    settle();
  }
  Ref<LXReaderExpandedImageViewController> open(uint64_t blockID, uint64_t chapterIndex) {
    auto viewer = LXReaderExpandedImageViewController::initWithContext(context, blockID, chapterIndex);
    // Set before the viewer is presented, so the delegate is in place for whatever the viewer
    // reports from then on.
    viewer->setDelegate(delegate);
    root->presentViewController(viewer, false);
    settle();
    return viewer;
  }
  void settle() {
    // The order matters: advancing the clock makes animations and timers due, the pump runs what
    // they queued, and the layout pass then brings frames up to date. One second outlasts the page
    // turn, the zoom and the legend's slide.
    clock.advance(1);
    pumpMainUntilIdle();
    window->layoutIfNeeded();
  }
  void turn(bool forward) {
    if (forward) {
      // A finger moving left, from x 300 to 20 on a 375-point screen, brings the next page; the
      // reverse brings the previous one.
      driver.drag({300, 300}, {20, 300}, 0.2);
    } else {
      driver.drag({20, 300}, {300, 300}, 0.2);
    }
    driver.wait(1);
    settle();
  }
  static std::pair<uint64_t, uint64_t> shown(const LXReaderExpandedImageViewController& viewer) {
    // Block ID first, then chapter index: the second image of chapter 1 is {14, 1}.
    return {viewer.imageBlockID(), viewer.chapterIndex()};
  }

  // Members are built in this order and destroyed in reverse. The device profile has to be in
  // force before the window is created, and the driver needs both the window and the clock.
  ScopedDeviceProfile profile{"iphone-4.7"};
  ScopedManualClock clock;
  NavigationBook book;
  Ref<LXReaderContext> context;
  Ref<UIWindow> window = UIWindow::create();
  Ref<UIViewController> root = std::make_shared<UIViewController>();
  Ref<RecordingViewerDelegate> delegate = std::make_shared<RecordingViewerDelegate>();
  UITouchDriver driver{window, clock.clock()};
};

TEST_F(LXReaderExpandedImageViewControllerTest, ClosingAfterATurnReportsAChange) {
  auto viewer = open(12, 1);
  EXPECT_TRUE(viewer->prefersStatusBarHidden());
  turn(true);
  EXPECT_EQ(shown(*viewer), std::pair(uint64_t{14}, uint64_t{1}));
  EXPECT_EQ(delegate->turns, 1);  // the delegate hears the pager's turns too
  viewer->dismissButton()->sendActionsForControlEvents(UIControlEventTouchUpInside);
  settle();
  ASSERT_EQ(delegate->dismissals.size(), 1u);
  // The button closes with animation, and 14 is not the image the viewer opened on, so both flags
  // are true.
  EXPECT_EQ(delegate->dismissals[0], std::pair(true, true));
  EXPECT_EQ(root->presentedViewController(), nullptr);
}

TEST_F(LXReaderExpandedImageViewControllerTest, ReturningToTheFirstImageReportsNoChange) {
  auto viewer = open(12, 1);
  turn(true);
  turn(false);
  EXPECT_EQ(shown(*viewer), std::pair(uint64_t{12}, uint64_t{1}));
  // The report comes during this call, with the caller's own animated flag, so no settle is needed
  // before reading it.
  viewer->dismissViewControllerAnimated(false);
  ASSERT_EQ(delegate->dismissals.size(), 1u);
  // Changed compares the image at closing with the one at opening and does not count turns: 12 to
  // 14 and back is no change.
  EXPECT_EQ(delegate->dismissals[0], std::pair(false, false));
}

TEST_F(LXReaderExpandedImageViewControllerTest, AReleasedTurnSettlesInThreeTenthsOfASecond) {
  auto viewer = open(12, 1);
  // Dragged directly and not through turn, whose waiting would carry the clock past the moment
  // under test.
  driver.drag({300, 300}, {20, 300}, 0.2);
  // Brackets the duration from both sides: 0.02 seconds before the end no turn is reported, and
  // 0.02 seconds after it exactly one is.
  clock.advance(LXReaderExpandedImageViewController::kPageTurnDuration - 0.02);
  pumpMainUntilIdle();
  EXPECT_EQ(delegate->turns, 0);
  clock.advance(0.04);
  pumpMainUntilIdle();
  EXPECT_EQ(delegate->turns, 1);
  EXPECT_EQ(shown(*viewer), std::pair(uint64_t{14}, uint64_t{1}));
}

TEST_F(LXReaderExpandedImageViewControllerTest, PagingCrossesChaptersAndStopsAtTheEnds) {
  auto viewer = open(12, 1);
  turn(false);  // nothing before the book's first image
  EXPECT_EQ(shown(*viewer), std::pair(uint64_t{12}, uint64_t{1}));
  turn(true);
  // The second turn goes from 14 in chapter 1 to 30 in chapter 3.
  turn(true);
  EXPECT_EQ(shown(*viewer), std::pair(uint64_t{30}, uint64_t{3}));
  turn(true);  // nor after its last
  EXPECT_EQ(shown(*viewer), std::pair(uint64_t{30}, uint64_t{3}));
  EXPECT_EQ(viewer->currentImageView()->imageBlockID(), 30u);
  ASSERT_TRUE(viewer->currentImageView()->imageView()->image());
}

TEST_F(LXReaderExpandedImageViewControllerTest, ASingleTapClosesAndADoubleTapZooms) {
  auto viewer = open(14, 1);
  Ref<LXReaderZoomableImageView> image = viewer->currentImageView()->imageView();
  double fit = image->zoomScale();
  // The 100 by 50 image fills the screen's width: 375 / 100 is 3.75, and its height becomes 187.5.
  EXPECT_DOUBLE_EQ(fit, 375.0 / 100);
  driver.tap({187, 333}, 2);
  driver.wait(1);
  // Twice the fitted scale, so 7.5. The wait before it also gives a close wrongly started by the
  // first tap time to show up in dismissals.
  EXPECT_DOUBLE_EQ(image->zoomScale(), 2 * fit);
  EXPECT_TRUE(delegate->dismissals.empty());
  driver.tap({187, 333});
  // A lone tap may be the start of a double tap, so the clock has to run on before the close can
  // be expected.
  driver.wait(1);
  settle();
  EXPECT_EQ(delegate->dismissals.size(), 1u);
  EXPECT_EQ(root->presentedViewController(), nullptr);
}

TEST_F(LXReaderExpandedImageViewControllerTest, TheLegendSlidesOutWhileZoomedIn) {
  auto viewer = open(12, 1);
  Ref<LXReaderExpandedImageView> page = viewer->currentImageView();
  Ref<LXReaderImageTextOrFootnoteTextView> legend = page->textView();
  double bottom = page->bounds().size.height;
  EXPECT_DOUBLE_EQ(CGRectGetMaxY(legend->frame()), bottom);
  // The height lies between 30, the band without text, and 150, where a long legend is cut off and
  // scrolls.
  EXPECT_LT(legend->frame().size.height, 150);
  EXPECT_GT(legend->frame().size.height, 30);
  // The middle of the 100 by 50 image, zoomed directly so that no tap delay shifts the timing that
  // follows.
  page->imageView()->zoomByDoubleTapAtPoint({50, 25});
  clock.advance(0.3);  // the zoom's own animation
  pumpMainUntilIdle();
  EXPECT_TRUE(page->isTextViewHidden());
  clock.advance(0.125);
  pumpMainUntilIdle();
  // The presentation layer gives the position in mid-animation, while the view's own frame gives
  // the value being animated to. Strictly between the two ends means that the legend slides and
  // does not jump.
  double halfway = legend->layer()->presentationLayer()->frame().origin.y;
  EXPECT_GT(halfway, bottom - legend->frame().size.height);
  EXPECT_LT(halfway, bottom);
  clock.advance(0.2);
  pumpMainUntilIdle();
  // With its top edge on the page's bottom edge, the legend is wholly outside the page. By now
  // 0.325 seconds have passed since the zoom ended.
  EXPECT_DOUBLE_EQ(legend->frame().origin.y, bottom);
  // A second double tap zooms back out, which has to bring the legend back to its first place.
  page->imageView()->zoomByDoubleTapAtPoint({50, 25});
  settle();
  EXPECT_FALSE(page->isTextViewHidden());
  EXPECT_DOUBLE_EQ(CGRectGetMaxY(legend->frame()), bottom);
}

TEST_F(LXReaderExpandedImageViewControllerTest, TheLegendReadsLightOnItsDarkBandInEitherTheme) {
  for (LXReaderStyleThemeStyleType theme : {LXReaderStyleThemeStyleTypeLight, LXReaderStyleThemeStyleTypeDark}) {
    SCOPED_TRACE(LXReaderStyleThemeStyleTypeToString(theme));
    // The manager's own setting, so the reader's saved theme stays as other tests expect it.
    context->styleManager()->setThemeStyleType(theme);
    auto viewer = open(12, 1);
    Ref<LXReaderImageTextOrFootnoteTextView> legend = viewer->currentImageView()->textView();
    Ref<CGImage> shot = window->snapshotImage();
    ASSERT_TRUE(shot);
    // Pixels per point: a shot 750 pixels wide of a 375-point window gives 2, and points are
    // multiplied by it to find pixels.
    const double scale = static_cast<double>(shot->width()) / window->bounds().size.width;
    // Converting to a null view gives window coordinates, the space the snapshot is taken in.
    const CGRect band = legend->convertRectToView(legend->bounds(), nullptr);
    uint32_t brightest = 0;
    for (size_t y = static_cast<size_t>(CGRectGetMinY(band) * scale); y < CGRectGetMaxY(band) * scale; ++y)
      for (size_t x = static_cast<size_t>(CGRectGetMinX(band) * scale); x < CGRectGetMaxX(band) * scale; ++x)
        brightest = std::max(brightest, (shot->pixelAt(x, y) >> 8) & 0xff);
    // The text's ink, not the band's near-black, is what the brightest pixel shows.
    EXPECT_GT(brightest, 0x90u);
    // The root has to be free again before the next theme's viewer can be presented.
    root->dismissViewControllerAnimated(false);
    settle();
  }
}

TEST_F(LXReaderExpandedImageViewControllerTest, ALongLegendScrollsInItsBandAndNoLegendLeavesTheInsets) {
  auto viewer = open(30, 3);
  Ref<LXReaderImageTextOrFootnoteTextView> legend = viewer->currentImageView()->textView();
  EXPECT_DOUBLE_EQ(legend->frame().size.height, 150);
  EXPECT_GT(legend->contentSize().height, 150);
  // Scrolled to its start, a view with a top inset of 15 rests at offset -15, so the first line
  // stands clear of the band's edge.
  EXPECT_DOUBLE_EQ(legend->contentOffset().y, -15);
  root->dismissViewControllerAnimated(false);
  settle();
  viewer = open(14, 1);
  // With no text just the insets are left, 15 above and 15 below.
  EXPECT_DOUBLE_EQ(viewer->currentImageView()->textView()->frame().size.height, 30);
}

TEST_F(LXReaderExpandedImageViewControllerTest, TheButtonsSitInTheTopCorners) {
  auto viewer = open(12, 1);
  EXPECT_EQ(viewer->dismissButton()->frame(), CGRectMake(13, 13, 37, 37));
  // The right button mirrors the left one: 375 - 13 - 37 is 325.
  EXPECT_EQ(viewer->recommendButton()->frame(), CGRectMake(325, 13, 37, 37));
  EXPECT_DOUBLE_EQ(viewer->dismissButton()->translucentAlphaValue(), 0.7);
  viewer->recommendButton()->sendActionsForControlEvents(UIControlEventTouchUpInside);
  EXPECT_EQ(delegate->recommendations, 1);
  // The buttons stay over the pages through a turn.
  turn(true);
  const auto& subviews = viewer->view()->subviews();
  // The last subview is drawn on top, so pages added during a turn must go in beneath the buttons.
  EXPECT_EQ(subviews.back(), viewer->recommendButton());
}

TEST_F(LXReaderExpandedImageViewControllerTest, AReaderMovesToTheLastImageThroughKeptCallbacks) {
  // Lives outside the block below because the callback writes to it by reference after that block
  // has ended.
  std::optional<LXReaderExternalLocation> moved;
  {
    auto callbacks = std::make_shared<LXReaderExpandedImageViewerCallbacks>();
    callbacks->willDismiss = [&](LXReaderExpandedImageViewController& viewer, bool, bool changed) {
      if (changed) moved = {viewer.chapterIndex(), viewer.imageBlockID(), 0, viewer.imageBlockID(), 0};
    };
    auto viewer = LXReaderExpandedImageViewController::initWithContext(context, 14, 1);
    // When this block ends, the test's own references to the callbacks and the viewer are gone.
    // The presentation has to keep the viewer alive and the viewer its callbacks, or moved would
    // stay empty.
    viewer->setRetainedDelegate(callbacks);
    root->presentViewController(viewer, false);
  }
  settle();
  // From 14, the last image of chapter 1, on to 30 in chapter 3, which is the location expected at
  // the end.
  turn(true);
  auto viewer = std::dynamic_pointer_cast<LXReaderExpandedImageViewController>(root->presentedViewController());
  ASSERT_TRUE(viewer);
  viewer->dismissButton()->sendActionsForControlEvents(UIControlEventTouchUpInside);
  settle();
  ASSERT_TRUE(moved);
  EXPECT_EQ(*moved, (LXReaderExternalLocation{3, 30, 0, 30, 0}));
}

}  // namespace
