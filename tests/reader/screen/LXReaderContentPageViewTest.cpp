/*
 * Checks a page view on a test screen: what it shows with and without a page, how page and view
 * coordinates map, how image placeholders fill, how late or competing renders are settled, and how
 * its scroll view answers drags. The tests share one context, made once for the suite, while each
 * has its own view in shown. Rendering finishes on the main thread, so a test typically renders,
 * pumps until the result is in, and then reads the layer. Where nothing should happen, it pumps
 * for a fixed time and checks that the state stayed put.
 */
#include "reader/screen/LXReaderContentPageView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>

#include "ReaderPageFixtures.h"
#include "platform/dispatch/ManualClock.h"
#include "platform/dispatch/PumpMain.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UITouchDriver.h"
#include "reader/core/context/LXReaderRenderingIntent.h"
#include "reader/core/chapter/LXReaderQorChapterCache.h"
#include "tests/support/ScopedLogCapture.h"
#include "vxkit/VXImageAttachment.h"

namespace {

CGSize screen() { return UIScreen::mainScreen()->bounds().size; }

// Every pixel of the image fully transparent.
bool isBlank(const CGImage& image) {
  for (uint32_t pixel : image.pixels())
    if (pixel >> 24) return false;
  return true;
}

class ContentPageTest : public ::testing::Test {
 protected:
  // The context is made once for the whole suite, so a test must leave it as it found it. It is
  // released in TearDownTestSuite rather than during static destruction.
  static void SetUpTestSuite() {
    context_ = readerContextWithPackages({samplePackage(1001), samplePackage(1002), samplePackage(1003)});
  }
  static void TearDownTestSuite() { context_.reset(); }
  LXReaderContext& context() { return *context_; }
  _LXReaderContentPageViewLayer& layer() { return shown.view->renderingLayer(); }
  // The first page of the chapter that shows at least one image.
  std::optional<uint64_t> pageWithImage(uint64_t chapter) {
    for (uint64_t p = 0; p < context().numberOfPagesInChapter(chapter); ++p) {
      // Showing a page is how its images are found, so the page returned is still on screen and
      // callers go straight on with shown and layer(). After nullopt the last page tried is left
      // there.
      if (shown.show(context(), p, chapter) && !layer().imageLayers().empty()) return p;
    }
    return std::nullopt;
  }

  static inline Ref<LXReaderContext> context_;
  PageOnScreen shown;
};

TEST_F(ContentPageTest, WithoutAPageTheLayerIsABlankScreen) {
  // context() dereferences context_, so a context that could not be made has to stop the test
  // here.
  ASSERT_TRUE(context_);
  ASSERT_TRUE(shown.show(context(), 1, 0));
  // A real page was shown first, so the blank layer below comes from clearing and not from never
  // having drawn.
  shown.view->invalidateRendering();
  pumpMainUntilIdle();
  EXPECT_FALSE(shown.view->page());
  EXPECT_TRUE(CGRectEqualToRect(shown.view->pageRect(), CGRectZero));
  const CGSize size = layer().backingSizeInPoints();
  EXPECT_EQ(size.width, screen().width);
  EXPECT_EQ(size.height, screen().height);
  EXPECT_EQ(layer().contentStyleType(), 1u);
  EXPECT_EQ(layer().themeStyleType(), 0u);
  EXPECT_TRUE(layer().imageLayers().empty());
  Ref<CGImage> contents = layer().backingLayer()->contents();
  ASSERT_TRUE(contents);
  EXPECT_TRUE(isBlank(*contents));
  EXPECT_EQ(shown.view->scrollView()->contentSize().height, screen().height);
}

TEST_F(ContentPageTest, PageCoordinatesFlipAboutTheViewsHeight) {
  // No page: both conversions leave points alone.
  EXPECT_EQ(shown.view->convertPointToPage({10, 20}).y, 20);
  EXPECT_EQ(shown.view->convertPointFromPage({10, 20}).x, 10);
  ASSERT_TRUE(shown.show(context(), 1, 0));
  const Ref<VXPage> page = shown.view->page();
  const CGRect rect = shown.view->pageRect();
  EXPECT_EQ(rect.size.width, page->size().width);
  EXPECT_EQ(rect.size.height, page->size().height);
  // The origin the context handed over, from its content rectangle.
  const CGRect content = context().styleManager()->contentRectForScreenBounds(true);
  // Works out the origin apart from the view, so the conversions are checked against the context's
  // own layout and not against themselves.
  const CGPoint p = LXReaderContext::originForPage(page->size(), content, false);
  const double h = shown.view->bounds().size.height;
  // Page y runs up from the origin and view y runs down from the top. In a view 800 high with the
  // origin at y 100, the page's lower left corner is at view y 700.
  const CGPoint corner = shown.view->convertPointFromPage({0, 0});
  EXPECT_DOUBLE_EQ(corner.x, p.x);
  EXPECT_DOUBLE_EQ(corner.y, h - p.y);
  const CGPoint back = shown.view->convertPointToPage(corner);
  EXPECT_DOUBLE_EQ(back.x, 0);
  EXPECT_DOUBLE_EQ(back.y, 0);
  EXPECT_DOUBLE_EQ(CGRectGetMaxY(rect), h - p.y);
  const CGRect inView = shown.view->convertRectFromPage({0, 0, 10, 10});
  // A rectangle's view origin is its top edge, so the flip also takes off its height: with height
  // 800 and origin y 100, a 10 point rectangle at the page's corner starts at 690.
  EXPECT_DOUBLE_EQ(inView.origin.y, h - p.y - 10);
}

TEST_F(ContentPageTest, TwoThreadsAskingTheIdentifierGetTheSameOne) {
  for (int round = 0; round < 20; ++round) {
    // A new view each round puts both threads at the first request for its identifier. Twenty
    // rounds give a race more chances to show.
    Ref<LXReaderContentPageView> view = LXReaderContentPageView::initWithReuseIdentifier("");
    std::string a, b;
    std::thread first([&] { a = view->renderingIdentifier(); });
    std::thread second([&] { b = view->renderingIdentifier(); });
    // Both joins come before a and b are read, as the threads write them without a lock.
    first.join();
    second.join();
    EXPECT_FALSE(a.empty());
    EXPECT_EQ(a, b);
    EXPECT_EQ(view->renderingIdentifier(), a);
  }
}

TEST_F(ContentPageTest, AReusedViewShowsNoOldPageAndDropsARenderForItsOldUse) {
  ASSERT_TRUE(shown.show(context(), 1, 0));
  const std::string before = shown.view->renderingIdentifier();
  // A render asked for while the rendering queue is held, for the old use.
  LXReaderContext::renderingQueue()->suspend();
  // With the queue suspended, this render cannot start before prepareForReuse() has run, so the
  // order that matters is the same in every run.
  context().renderPage(2, 0, shown.view);
  shown.view->prepareForReuse();
  LXReaderContext::renderingQueue()->resume();
  EXPECT_NE(shown.view->renderingIdentifier(), before);
  // The condition is never true, so this pumps for the full 0.3 seconds. A dropped render gives no
  // signal to wait for, so it gets time to arrive wrongly.
  pumpMainUntil([] { return false; }, 0.3);
  pumpMainUntilIdle();
  EXPECT_FALSE(shown.view->page());
  EXPECT_TRUE(isBlank(*layer().backingLayer()->contents()));
  EXPECT_FALSE(shown.view->headerView()->isBookmarked());
  EXPECT_EQ(shown.view->scrollView()->contentOffset().y, 0);
}

TEST_F(ContentPageTest, ImagesGetPlaceholdersThenTheirPictures) {
  std::optional<uint64_t> page = pageWithImage(0);
  ASSERT_TRUE(page);
  // A placeholder changes to aspect fill once its picture is in, so the gravity tells when loading
  // is over. The pictures arrive while the main thread pumps.
  ASSERT_TRUE(pumpMainUntil([&] {
    for (const Ref<CALayer>& placeholder : layer().imageLayers())
      if (placeholder->contentsGravity() != kCAGravityResizeAspectFill) return false;
    return true;
  }));
  for (const Ref<CALayer>& placeholder : layer().imageLayers()) {
    EXPECT_FALSE(placeholder->backgroundColor());
    EXPECT_TRUE(placeholder->contents());
    EXPECT_GT(placeholder->frame().size.width, 0);
  }
}

// A manager that fails every image, keeping the keys it was asked for.
struct FailingManager : VXImageAttachmentManager {
  // Guards keys, which a loading thread may append to while the test polls asked().
  std::mutex mutex;
  std::vector<std::string> keys;
  VXImageObject imageForKey(const std::string& key, CGSize) override {
    std::lock_guard lock(mutex);
    keys.push_back(key);
    // The empty alternative of the variant stands for no image.
    return std::monostate{};
  }
  std::vector<std::string> asked() {
    // Returns a copy made under the lock, so the caller can count and walk it while more keys come
    // in.
    std::lock_guard lock(mutex);
    return keys;
  }
};

TEST_F(ContentPageTest, AFailedImageKeepsTheGreyPicture) {
  std::optional<uint64_t> page = pageWithImage(0);
  ASSERT_TRUE(page);
  const Ref<VXPage> shownPage = shown.view->page();
  const size_t images = layer().imageLayers().size();
  FailingManager failing;
  const CGRect rect = shown.view->pageRect();
  // Turns the view rectangle back into the page origin that renderPage takes: with height 800 and
  // the rectangle's lower edge at 700, y is 100.
  const CGPoint origin{rect.origin.x, shown.view->bounds().size.height - CGRectGetMaxY(rect)};
  ScopedLogCapture log;
  shown.view->renderPage(shownPage, origin, &failing, nullptr);
  ASSERT_TRUE(pumpMainUntil([&] { return failing.asked().size() == images; }));
  // Each failure is logged as a warning naming its image, after the manager answered.
  const std::vector<std::string> keys = failing.asked();
  auto logged = [&](const std::string& key) {
    return log.contains("<Warning>: Failed to load image for attachment \"" + key + "\".");
  };
  ASSERT_TRUE(pumpMainUntil([&] { return std::all_of(keys.begin(), keys.end(), logged); })) << log.text();
  pumpMainUntilIdle();
  ASSERT_EQ(layer().imageLayers().size(), images);
  const Ref<CALayer>& placeholder = layer().imageLayers().front();
  // Still centred and still grey: the placeholder never went over to the aspect fill state of a
  // loaded picture.
  EXPECT_EQ(placeholder->contentsGravity(), kCAGravityCenter);
  ASSERT_TRUE(placeholder->backgroundColor());
  EXPECT_NEAR(placeholder->backgroundColor()->red, 244 / 255.0, 1e-6);
  // Compares the image objects and not their pixels, so the placeholder must hold the shared
  // default image itself.
  EXPECT_EQ(placeholder->contents(), _LXReaderContentPageViewLayer::_defaultImages()[0]->CGImage());

  // Without a manager there are no placeholders at all.
  shown.view->renderPage(shownPage, origin, nullptr, nullptr);
  EXPECT_TRUE(layer().imageLayers().empty());
}

TEST_F(ContentPageTest, RacingRendersLeaveOnlyTheLastPageAndItsPlaceholders) {
  const uint64_t chapter = 0;
  const uint64_t pages = context().numberOfPagesInChapter(chapter);
  ASSERT_GE(pages, 3u);
  // The pages as the context makes them, each tagged, and their origins.
  std::vector<Ref<VXPage>> made;
  std::vector<CGPoint> origins;
  const CGRect content = context().styleManager()->contentRectForScreenBounds(true);
  for (uint64_t p = 0; p < pages; ++p) {
    ASSERT_TRUE(shown.show(context(), p, chapter));
    made.push_back(shown.view->page());
    origins.push_back(LXReaderContext::originForPage(made.back()->size(), content, false));
  }
  Ref<LXReaderQorChapterCache> cache = LXReaderQorChapterGetCache(context().chapterAtIndex(chapter));
  ASSERT_TRUE(cache);

  // Counts the threads still rendering, so that the main thread can pump until all are done
  // instead of blocking in join().
  std::atomic<int> running{8};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 4; ++round) {
        // Shifts the page by thread and round so that different pages compete: with three pages,
        // thread 4 renders pages 1, 2, 0 and 1.
        const size_t p = size_t(t + round) % made.size();
        shown.view->renderPage(made[p], origins[p], cache.get(), nullptr);
      }
      --running;
    });
  }
  // The renders wait for the main thread, which only pumps.
  ASSERT_TRUE(pumpMainUntil([&] { return running.load() == 0; }, 120));
  // Joined only after the count reaches zero. Joining earlier would block the main thread that the
  // renders wait for, and neither side could go on.
  for (std::thread& thread : threads) thread.join();
  pumpMainUntil([] { return false; }, 0.3);
  pumpMainUntilIdle();

  // What is shown is exactly one render of the page the view holds.
  const Ref<VXPage> last = shown.view->page();
  ASSERT_TRUE(last);
  // Finds the page by identity. A page that is not among those made gives made.size(), which the
  // next line rejects before it is used as an index.
  const size_t index = size_t(std::find(made.begin(), made.end(), last) - made.begin());
  ASSERT_LT(index, made.size());
  // A second view renders the same page with nothing competing, as the reference for pixels and
  // placeholder frames.
  PageOnScreen alone;
  alone.view->renderPage(last, origins[index], cache.get(), nullptr);
  pumpMainUntilIdle();
  Ref<CGImage> expected = alone.view->renderingLayer().backingLayer()->contents();
  Ref<CGImage> presented = layer().backingLayer()->contents();
  ASSERT_TRUE(expected && presented);
  EXPECT_TRUE(expected->pixels() == presented->pixels());
  const auto& placeholders = layer().imageLayers();
  const auto& expectedPlaceholders = alone.view->renderingLayer().imageLayers();
  ASSERT_EQ(placeholders.size(), expectedPlaceholders.size());
  for (size_t i = 0; i < placeholders.size(); ++i)
    EXPECT_TRUE(CGRectEqualToRect(placeholders[i]->frame(), expectedPlaceholders[i]->frame()));
  // Counts the matches between sublayers and placeholders, so a placeholder that is listed but not
  // attached makes the sum too small.
  size_t sublayerPlaceholders = 0;
  for (const Ref<CALayer>& sublayer : layer().sublayers())
    for (const Ref<CALayer>& placeholder : placeholders) sublayerPlaceholders += sublayer == placeholder;
  EXPECT_EQ(sublayerPlaceholders, placeholders.size());
  // No stray layers of overtaken renders: only the fixed three, header,
  // footer and these placeholders (the page has no marks).
  EXPECT_EQ(layer().sublayers().size(), 5 + placeholders.size());
}

TEST_F(ContentPageTest, AnUpwardDragAtTheBottomIsDeclinedADownwardOneBounces) {
  // This page fits the screen, so offset 0 is the top and the bottom at once and an upward drag
  // has nothing to reveal.
  ASSERT_TRUE(shown.show(context(), 1, 0));
  ScopedManualClock clock;
  UITouchDriver driver(shown.window, clock.clock());
  const double x = screen().width / 2;
  driver.drag({x, 400}, {x, 300}, 0.25, 15, false);
  EXPECT_FALSE(shown.view->scrollView()->isDragging());
  EXPECT_EQ(shown.view->scrollView()->contentOffset().y, 0);
  driver.lift();
  driver.drag({x, 300}, {x, 340}, 0.25, 15, false);
  EXPECT_TRUE(shown.view->scrollView()->isDragging());
  // The finger moves 40 points down. Only a pull of more than 20 is asked for, as a bounce need
  // not follow the finger one to one.
  EXPECT_LT(shown.view->scrollView()->contentOffset().y, -20);
  driver.lift();
  // Three seconds on the manual clock let the bounce run its course, with no real waiting.
  clock.advance(3);
  pumpMainUntilIdle();
  EXPECT_EQ(shown.view->scrollView()->contentOffset().y, 0);
}

}  // namespace
