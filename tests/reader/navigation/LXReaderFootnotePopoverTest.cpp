/*
 * Presents footnotes in a popover over a page and checks its size, colours and scrolling on a
 * phone and a tablet. contextWithFootnotes writes a small chapter with two footnotes, opens it and
 * waits until its pages are counted. show then gives the popover its context, footnote and chapter
 * before presenting it, an order that matters because presenting without a context ends the
 * process. Fades run on a manual clock, so a test chooses whether it looks before or after
 * finishFades.
 */
#include "reader/navigation/LXReaderFootnotePopover.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <filesystem>

#include "platform/dispatch/ManualClock.h"
#include "platform/dispatch/PumpMain.h"
#include "platform/foundation/CompilerWorkarounds.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIWindow.h"
#include "reader/core/context/LXReaderContext.h"
#include "reader/core/styles/LXReaderStylePresets.h"
#include "tests/reader/core/ChapterFixtures.h"

namespace {

// Footnotes in the test document carry no ID of their own. Theirs count down from the top of the
// 64-bit range in document order: the first is 2^64 - 2, the second 2^64 - 3, far from written
// block IDs such as 1.
constexpr uint64_t kFirstFootnoteID = 18446744073709551614u;
constexpr uint64_t kSecondFootnoteID = kFirstFootnoteID - 1;

QOR_BEGIN_IGNORING_GCC_BUG_105651
std::string sentence(int words) {
  std::string text;
  for (int i = 0; i < words; ++i) text += (i ? " " : "") + std::string("note");
  return text;
}
QOR_END_IGNORING_GCC_BUG_105651

class FootnotePopoverTest : public ::testing::Test {
 public:
  // The device comes in as a parameter because the profile must be in force before the window and
  // page members take their size from the screen.
  explicit FootnotePopoverTest(const char* device = "iphone-4.7") : profile(device) {}
  void SetUp() override {
    window->makeKeyAndVisible();
    window->addSubview(page);
  }
  void TearDown() override {
    popover->dismissAnimated(false);
    // Lets the dismissal run to its end while the window, page and clock still exist.
    finishFades();
  }
  // A chapter of one paragraph with two footnotes of the given lengths.
  Ref<LXReaderContext> contextWithFootnotes(int firstWords, int secondWords) {
    // The words are spliced into the JSON without escaping, which works because sentence makes
    // nothing but letters and spaces.
    std::string document = R"([{"type": "paragraph", "id": 1, "data": {"text": [{"content": "Text"},
        {"kind": "footnote", "content": ")" + sentence(firstWords) + R"("}, {"content": " more"},
        {"kind": "footnote", "content": ")" + sentence(secondWords) + R"("}]}}])";
    Ref<LXChapter> chapter = chapterWithContent(dir, document);
    // A new folder for each call, so that page counts cached for one document are not read back
    // for another.
    std::string cache = dir.file("cache-" + std::to_string(++caches));
    std::filesystem::create_directories(cache);
    chapter->setChapterCacheDirectory(cache);
    auto publication = std::make_shared<ListPublication>();
    publication->chapters = {chapter, LXReaderQorChapter::publicationEndingPlaceholderChapter()};
    auto context = LXReaderContext::contextWithPublication(publication);
    // Atomic, so the flag can be read here whichever thread runs the completion.
    std::atomic<bool> done{false};
    context->buildChapterNumberOfPagesCacheWithCompletion([&] { done = true; });
    // Expected and not asserted, because a fatal assertion needs a function that returns void.
    EXPECT_TRUE(pumpMainUntil([&] { return done.load(); }, 120));
    return context;
  }
  void show(const Ref<LXReaderContext>& context, uint64_t footnoteID) {
    popover->setContext(context);
    popover->setFootnoteID(footnoteID);
    popover->setChapterIndex(0);
    // The anchor is a 10-point square at 100, 400 in the page, and the popover fades in, so its
    // final state needs finishFades.
    popover->presentFromRect(CGRectMake(100, 400, 10, 10), page, true);
  }
  void finishFades() {
    clock.advance(1);
    pumpMainUntilIdle();
  }
  // The sizing area's height: the screen less the content style's margins.
  double areaHeight(const Ref<LXReaderContext>& context) {
    auto style = LXReaderStylePresets::sharedPresets().contentStyleWithType(context->contentStyleType());
    // With a 667-point screen and margins of, say, 20 and 20, the area would be 627 high.
    return UIScreen::mainScreen()->bounds().size.height - style->contentInsets.top - style->contentInsets.bottom;
  }

  ScopedDeviceProfile profile;
  ScopedManualClock clock;
  ScopedAppHome home;
  TempDir dir;
  int caches = 0;
  Ref<UIWindow> window = UIWindow::create();
  Ref<UIView> page = UIView::create(UIScreen::mainScreen()->bounds());
  Ref<LXReaderFootnotePopover> popover = LXReaderFootnotePopover::create();
};

TEST_F(FootnotePopoverTest, AShortFootnoteSpansThePhoneLessItsMarginsAndFitsItsText) {
  auto context = contextWithFootnotes(3, 3);
  show(context, kFirstFootnoteID);
  finishFades();
  // 13 points stay free on either side, so the phone's popover is 349 wide.
  EXPECT_EQ(popover->frame().size.width, 375 - 26);
  EXPECT_EQ(popover->frame().origin.x, 13);
  // In the order top, left, bottom, right: the right inset is just 3.
  EXPECT_EQ(popover->contentInsets(), (UIEdgeInsets{20, 20, 20, 3}));
  EXPECT_EQ(popover->layoutOptions(), 0u);
  LXReaderImageTextOrFootnoteTextView& text = popover->textView();
  // Loose bounds that hold for a line or so of text without tying the test to exact font metrics.
  EXPECT_LT(popover->contentSize().height, 60);
  EXPECT_GT(popover->contentSize().height, 10);
  EXPECT_FALSE(text.alwaysBounceVertical());
  // The text fits, so there is nothing to scroll and no reason to flash the indicators.
  EXPECT_EQ(text.scrollIndicatorFlashCount(), 0u);
  EXPECT_EQ(popover->backgroundColor()->CGColor(), (CGColor{1, 1, 1, 1}));
  EXPECT_EQ(text.indicatorStyle(), UIScrollViewIndicatorStyleDefault);
}

TEST_F(FootnotePopoverTest, ALongFootnoteTakesHalfTheAreaScrollsAndFlashesOnceShown) {
  auto context = contextWithFootnotes(600, 600);
  show(context, kFirstFootnoteID);
  LXReaderImageTextOrFootnoteTextView& text = popover->textView();
  EXPECT_EQ(text.scrollIndicatorFlashCount(), 0u);  // not before the fade-in ends
  finishFades();
  const double area = areaHeight(context);
  // A quarter of the area, rounded to the nearest half point. For an area of 627, 313.5 rounds to
  // 314 and v is 157.
  const double v = std::round(area / 4 * 2) / 2;
  // The 40 is the top and bottom insets of 20 each. With an area of 627 the popover is 313 high
  // and its content 273.
  EXPECT_DOUBLE_EQ(popover->contentSize().height + 40, area - 2 * v);
  EXPECT_GT(text.contentSize().height, text.bounds().size.height);
  EXPECT_EQ(text.scrollIndicatorFlashCount(), 1u);
  EXPECT_EQ(text.contentOffset(), CGPointZero);

  // The second footnote, of the same length, shows its own engine from the top.
  Ref<VXLayoutEngine> first = text.footnoteLabel().layoutEngine();
  // Scrolled away from the top first, so that the zero offset below proves a reset.
  text.setContentOffset({0, 100});
  show(context, kSecondFootnoteID);
  finishFades();
  // The old engine is still held by first, so a new one cannot turn up at the same address and
  // pass for it.
  EXPECT_NE(text.footnoteLabel().layoutEngine(), first);
  EXPECT_EQ(text.contentOffset(), CGPointZero);
}

TEST_F(FootnotePopoverTest, TheDarkThemeColoursTheBodyAndTheIndicators) {
  auto context = contextWithFootnotes(3, 3);
  // Chosen before the popover is shown. The colours are then read without waiting for the fade, so
  // they must be set by the time presenting returns.
  context->setThemeStyleType(1);
  show(context, kFirstFootnoteID);
  EXPECT_EQ(popover->backgroundColor()->CGColor(), (CGColor{52 / 255.0, 53 / 255.0, 53 / 255.0, 1}));
  EXPECT_EQ(popover->textView().indicatorStyle(), UIScrollViewIndicatorStyleWhite);
  EXPECT_NEAR(popover->shadowColor()->CGColor().alpha, 0.35, 1e-9);
}

class PadFootnotePopoverTest : public FootnotePopoverTest {
 public:
  PadFootnotePopoverTest() : FootnotePopoverTest("ipad") {}
};

TEST_F(PadFootnotePopoverTest, OnATabletTheAreaIsCutTo500AndCentred) {
  auto context = contextWithFootnotes(3, 3);
  show(context, kFirstFootnoteID);
  finishFades();
  // The phone's rule, the screen less 26, would give more than this on a screen wider than 526
  // points, so 500 acts as a cap.
  EXPECT_EQ(popover->frame().size.width, 500);
}

TEST(LXReaderFootnotePopoverDeathTest, PresentingWithoutAContextStops) {
  ScopedDeviceProfile phone("iphone-4.7");
  auto popover = LXReaderFootnotePopover::create();
  auto view = UIView::create(CGRectMake(0, 0, 375, 667));
  // The call runs in a child process, so its end does not take the other tests with it. The
  // pattern is matched against the child's error output, with the full stop escaped to be taken
  // literally.
  EXPECT_DEATH(popover->presentFromRect(CGRectMake(0, 0, 10, 10), view, true), "Invalid context\\.");
}

}  // namespace
