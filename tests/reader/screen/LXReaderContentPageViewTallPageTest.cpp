// A page taller than the screen's content area (a gallery chapter): the bitmap
// grows, the page is raised into it, and the scroll view scrolls it with fades
// over the edges beyond which more lies.
#include <gtest/gtest.h>

#include "ReaderPageFixtures.h"
#include "platform/dispatch/ManualClock.h"
#include "platform/dispatch/PumpMain.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UITouchDriver.h"
#include "reader/core/styles/LXReaderStylePresets.h"

namespace {

// Builds a JSON array of 40 paragraphs with ids 1 to 40. The comma goes before every entry but the
// first, so the array has no trailing comma. The text has to stay long enough to lay out taller
// than the screen, which the first test asserts.
std::string longChapter() {
  std::string document = "[";
  for (int i = 1; i <= 40; ++i)
    document += (i > 1 ? "," : "") + std::string(R"({"type": "paragraph", "id": )") + std::to_string(i) +
                R"(, "data": {"text": "Paragraph )" + std::to_string(i) +
                R"( tells of boats and gulls, of ropes made fast and ledgers kept in a hand nobody could read."}})";
  return document + "]";
}

// The first row (from the top) with a painted pixel.
size_t firstPaintedRow(const CGImage& image) {
  // The alpha byte is the top one, so any pixel that is not fully transparent counts as painted.
  for (size_t y = 0; y < image.height(); ++y)
    for (size_t x = 0; x < image.width(); ++x)
      if (image.pixelAt(x, y) >> 24) return y;
  // A blank image gives height(), one past the last row, which no painted row can return.
  return image.height();
}

class TallPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    context = readerContextWithPackages({packageWithContent(dir, longChapter())}, 1);
    // A fatal failure in SetUp skips the test body, so the tests can use shown.view without
    // checking it again.
    ASSERT_TRUE(context);
    ASSERT_TRUE(shown.show(*context, 0, 0));
  }
  _LXReaderContentPageViewLayer& layer() { return shown.view->renderingLayer(); }
  UIEdgeInsets insets() {
    return LXReaderStylePresets::sharedPresets().contentStyleWithType(layer().contentStyleType())->contentInsets;
  }

  // Declared first and so destroyed last, after the view and the context made from the package in
  // it.
  TempDir dir;
  Ref<LXReaderContext> context;
  PageOnScreen shown;
};

TEST_F(TallPageTest, TheBitmapGrowsAndThePageIsRaisedIntoIt) {
  const CGSize screen = UIScreen::mainScreen()->bounds().size;
  const double pageHeight = shown.view->page()->size().height;
  ASSERT_GT(pageHeight, screen.height);
  const double needed = insets().top + insets().bottom + pageHeight;
  // The same page is shown a second time in the same view, which catches extra height that adds up
  // from one display to the next.
  for (int display = 0; display < 2; ++display) {
    SCOPED_TRACE(display);
    if (display == 1) {
      ASSERT_TRUE(shown.show(*context, 0, 0));
    }
    EXPECT_EQ(layer().backingSizeInPoints().height, needed);
    const CGSize intrinsic = shown.view->scrollView()->layerView()->intrinsicContentSize();
    EXPECT_EQ(intrinsic.width, screen.width);
    EXPECT_EQ(intrinsic.height, needed);
    EXPECT_EQ(shown.view->scrollView()->contentSize().height, needed);
    // Raised by the extra height, the page's top stays under the top inset.
    const double scale = UIScreen::mainScreen()->scale();
    const size_t row = firstPaintedRow(*layer().backingLayer()->contents());
    // Rows are pixels and insets are points, hence the scale. With a top inset of 20 at scale 2,
    // the first painted row must lie from 40 up to 159.
    EXPECT_GE(row, size_t(insets().top * scale));
    EXPECT_LT(row, size_t((insets().top + 60) * scale));
  }
}

TEST_F(TallPageTest, FadesShowWhereMoreOfThePageLies) {
  Ref<_LXReaderContentPageViewScrollViewOverlayView> top = shown.view->scrollViewTopOverlayView();
  Ref<_LXReaderContentPageViewScrollViewOverlayView> bottom = shown.view->scrollViewBottomOverlayView();
  EXPECT_TRUE(top->isHidden());
  EXPECT_FALSE(bottom->isHidden());
  EXPECT_DOUBLE_EQ(bottom->alpha(), 1);
  const double tile = top->bounds().size.height;
  // Keeps the offset of 10 used next inside the ramp, where the alpha is still below 1.
  ASSERT_GT(tile, 10);
  shown.view->scrollView()->setContentOffset({0, 10});
  EXPECT_FALSE(top->isHidden());
  // The alpha is the offset over the fade's height: 10 points into a 40 point fade gives 0.25.
  EXPECT_NEAR(top->alpha(), 10 / tile, 1e-9);
  // The furthest offset without bouncing is the content height less the visible height.
  const double end = shown.view->scrollView()->contentSize().height - shown.view->scrollView()->bounds().size.height;
  shown.view->scrollView()->setContentOffset({0, end});
  EXPECT_TRUE(bottom->isHidden());
  EXPECT_DOUBLE_EQ(top->alpha(), 1);
}

TEST_F(TallPageTest, AnUpwardDragBeginsUntilTheEndIsReached) {
  ScopedManualClock clock;
  UITouchDriver driver(shown.window, clock.clock());
  const double x = UIScreen::mainScreen()->bounds().size.width / 2;
  const double end = shown.view->scrollView()->contentSize().height - shown.view->scrollView()->bounds().size.height;
  // Halfway down there is still content below, so an upward drag has somewhere to go.
  shown.view->scrollView()->setContentOffset({0, end / 2});
  driver.drag({x, 400}, {x, 300}, 0.25, 15, false);
  EXPECT_TRUE(shown.view->scrollView()->isDragging());
  driver.lift();
  // Lets any scrolling left over from the first drag run out, so that it cannot move the offset
  // set next.
  clock.advance(5);
  pumpMainUntilIdle();
  shown.view->scrollView()->setContentOffset({0, end});
  driver.drag({x, 400}, {x, 300}, 0.25, 15, false);
  EXPECT_FALSE(shown.view->scrollView()->isDragging());
  driver.lift();
}

}  // namespace
