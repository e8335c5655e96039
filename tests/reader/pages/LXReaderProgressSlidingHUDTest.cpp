/*
 * Exercises the panel shown while the reader slides through pages or chapters. Its top row holds a
 * guide and a chapter strip in the same place, and the granularity decides which of them is
 * opaque; the row below shows the title and a position text. Indexes go in counted from 0 and come
 * out as numbers counted from 1. The strip is made of layers 17 points wide that scroll under a
 * highlight, and it has to keep its selection and colours through rebuilds. A manual clock drives
 * the fades, so no test waits in real time.
 */
#include "reader/pages/LXReaderProgressSlidingHUD.h"

#include <gtest/gtest.h>

#include "platform/dispatch/ManualClock.h"
#include "platform/dispatch/PumpMain.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/uikit/UIWindow.h"
#include "ui/look/ZKUIInterface.h"

namespace {

// All bits set, the largest value of the type. Selecting it empties the position text and hides
// the highlight.
constexpr uint64_t kNoCurrentChapter = ~uint64_t{0};

class SlidingHUDTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window_ = UIWindow::create();
    window_->makeKeyAndVisible();
    hud_ = LXReaderProgressSlidingHUD::create({0, 20, 375, 80});
    window_->addSubview(hud_);
    // Lays out at once, so tests can read frames without a pass of their own.
    window_->layoutIfNeeded();
  }

  std::string secondary() const { return hud_->titleView()->secondaryLabel()->text(); }
  // Reads the colour of the number's first character; at() throws for an index beyond the strip.
  CGColor colourOfChapter(uint64_t index) const {
    const auto& layer = hud_->chaptersView()->chapterNumberLayers().at(index);
    return layer->attributedString()->attributeAtIndexAs<UIColor>(NSForegroundColorAttributeName, 0)->CGColor();
  }

  // Members are destroyed in reverse order, so the panel and the window go before the clock and
  // the device profile they were made under.
  ScopedDeviceProfile device_{"iphone-4.7"};
  ScopedManualClock clock_;
  Ref<UIWindow> window_;
  Ref<LXReaderProgressSlidingHUD> hud_;
};

// The rows are 30 and 50 points high, which gives the 80. Guide and strip have equal frames, so
// alpha alone separates them, and page granularity at the start shows the guide.
TEST_F(SlidingHUDTest, BuildsTwoRowsOfTheIntrinsicHeight) {
  EXPECT_EQ(hud_->intrinsicContentSize().height, 80);
  EXPECT_TRUE(CGRectEqualToRect(hud_->guideView()->frame(), CGRectMake(0, 0, 375, 30)));
  EXPECT_TRUE(CGRectEqualToRect(hud_->chaptersView()->frame(), CGRectMake(0, 0, 375, 30)));
  EXPECT_TRUE(CGRectEqualToRect(hud_->titleView()->frame(), CGRectMake(0, 30, 375, 50)));
  EXPECT_EQ(hud_->guideView()->label()->text(), "Pull up to jump through chapters");
  EXPECT_TRUE(hud_->guideView()->imageView()->image());
  EXPECT_EQ(hud_->guideView()->alpha(), 1);
  EXPECT_EQ(hud_->chaptersView()->alpha(), 0);
  EXPECT_FALSE(hud_->isUserInteractionEnabled());
}

TEST_F(SlidingHUDTest, PageAndChapterTexts) {
  hud_->setNumberOfPages(120);
  EXPECT_EQ(secondary(), "Page 1");
  hud_->setIndexForCurrentPage(41);
  EXPECT_EQ(secondary(), "Page 42");
  hud_->setNumberOfChapters(12);
  hud_->setIndexForCurrentChapter(3);
  hud_->setGranularity(LXReaderProgressSlidingGranularityChapter, true);
  EXPECT_EQ(secondary(), "Chapter 4/12");  // "%lu out of %lu chapters" in English
  // The rows cross-fade over 0.3 s.
  clock_.advance(0.15);
  const double halfway = hud_->chaptersView()->layer()->presentationLayer()->opacity();
  // The bounds are wide on purpose: they prove that a fade is under way at 0.15 s without fixing
  // its curve.
  EXPECT_GT(halfway, 0.05);
  EXPECT_LT(halfway, 0.95);
  // Brings the time to 0.35 s, past the end of the fade; the pump then runs what the main queue
  // holds.
  clock_.advance(0.2);
  pumpMainUntilIdle();
  EXPECT_EQ(hud_->chaptersView()->layer()->presentationLayer()->opacity(), 1);
  EXPECT_EQ(hud_->guideView()->layer()->presentationLayer()->opacity(), 0);
  hud_->setIndexForCurrentChapter(kNoCurrentChapter);
  EXPECT_EQ(secondary(), "");
  EXPECT_TRUE(hud_->chaptersView()->highlightedBackgroundLayer()->isHidden());
  hud_->setGranularity(LXReaderProgressSlidingGranularityPage, true);
  // The page index 41 set earlier survives the time spent in chapter granularity.
  EXPECT_EQ(secondary(), "Page 42");
}

TEST_F(SlidingHUDTest, TitleRowSharesTheWidth) {
  // Far wider than the row, so the title takes its largest share. Of 375 points, three quarters
  // are 281.25 and one quarter 93.75; the page text ends 10 points before the edge and the gap
  // between the two is at least 10.
  hud_->setTitle(std::string(400, 'w'));
  hud_->setNumberOfPages(10);
  hud_->layoutIfNeeded();
  hud_->titleView()->layoutIfNeeded();
  const CGRect title = hud_->titleView()->titleLabel()->frame();
  const CGRect page = hud_->titleView()->secondaryLabel()->frame();
  EXPECT_EQ(title.origin.x, 10);
  EXPECT_LE(title.size.width, 0.75 * 375);
  EXPECT_LE(page.size.width, 0.25 * 375);
  EXPECT_EQ(CGRectGetMaxX(page), 365);
  EXPECT_LE(CGRectGetMaxX(title) + 10, page.origin.x + 1e-9);
}

TEST_F(SlidingHUDTest, ChapterStripScrollsToTheCurrentChapter) {
  hud_->setNumberOfChapters(40);
  const auto& strip = *hud_->chaptersView();
  EXPECT_TRUE(CGRectEqualToRect(strip.scrollLayer()->frame(), CGRectMake(10, 7, 355, 17)));
  // 40 chapters of 17 points make 680.
  EXPECT_EQ(CGRectGetMaxX(strip.chapterNumberLayers().back()->frame()), 680);
  EXPECT_EQ(strip.chapterNumberLayers().back()->contentsScale(), 2);
  hud_->setIndexForCurrentChapter(39);
  // The strip shows 355 points, so it can scroll no further than 680 - 355 = 325. The last
  // chapter's cell starts at 39 * 17 = 663.
  EXPECT_EQ(strip.scrollLayer()->bounds().origin.x, 325);
  EXPECT_TRUE(CGRectEqualToRect(strip.highlightedBackgroundLayer()->frame(), CGRectMake(663, 0, 17, 17)));
  hud_->setIndexForCurrentChapter(0);
  EXPECT_EQ(strip.scrollLayer()->bounds().origin.x, 0);
  EXPECT_FALSE(strip.highlightedBackgroundLayer()->isHidden());
}

TEST_F(SlidingHUDTest, ChapterChosenBeforeLayoutShowsOnceLaidOut) {
  auto hud = LXReaderProgressSlidingHUD::create();
  hud->setNumberOfChapters(12);
  hud->setIndexForCurrentChapter(3);
  window_->addSubview(hud);
  hud->setFrame({0, 20, 375, 80});
  hud->layoutIfNeeded();
  hud->chaptersView()->layoutIfNeeded();
  // Twelve cells take 204 points and fit in 355, so there is nothing to scroll. An offset worked
  // out before the width was known must not remain.
  EXPECT_EQ(hud->chaptersView()->scrollLayer()->bounds().origin.x, 0);
}

TEST_F(SlidingHUDTest, FirstSelectionOfChapterZeroPlacesTheHighlight) {
  hud_->setNumberOfChapters(3);
  EXPECT_TRUE(hud_->chaptersView()->highlightedBackgroundLayer()->isHidden());
  // Zero has to count as a change from "no chapter"; a starting index of 0 would make this call
  // look like a repeat and leave the highlight hidden.
  hud_->setIndexForCurrentChapter(0);
  EXPECT_FALSE(hud_->chaptersView()->highlightedBackgroundLayer()->isHidden());
  EXPECT_EQ(colourOfChapter(0), zk_whiteColor()->CGColor());
}

TEST_F(SlidingHUDTest, RebuildsAndRecoloursTheStrip) {
  hud_->setNumberOfChapters(5);
  hud_->setIndexesOfUnavailableChapters({1});
  hud_->setIndexForCurrentChapter(2);
  EXPECT_EQ(colourOfChapter(1), zk_lightGrayColor()->CGColor());
  EXPECT_EQ(colourOfChapter(2), zk_whiteColor()->CGColor());
  EXPECT_EQ(colourOfChapter(3), zk_grayColor()->CGColor());
  hud_->setNumberOfChapters(8);
  EXPECT_EQ(hud_->chaptersView()->chapterNumberLayers().size(), 8u);
  EXPECT_EQ(hud_->chaptersView()->scrollLayer()->sublayers().size(), 9u);  // the highlight and the numbers
  hud_->setStyle(1);
  EXPECT_EQ(hud_->chaptersView()->chapterNumberLayers().size(), 8u);
  // A style change rebuilds the colours but must carry the selection over; the current number
  // stays white while the others turn to the darker grey.
  EXPECT_EQ(hud_->chaptersView()->indexForCurrentChapter(), 2u);
  EXPECT_FALSE(hud_->chaptersView()->highlightedBackgroundLayer()->isHidden());
  EXPECT_EQ(colourOfChapter(2), zk_whiteColor()->CGColor());
  EXPECT_EQ(colourOfChapter(3), UIColor::colorWithWhite(0.4, 1)->CGColor());
  EXPECT_EQ(hud_->chaptersView()->chapterNumberLayers()[7]->attributedString()->string(), "8");
}

TEST_F(SlidingHUDTest, UnknownGranularityAndStyleStop) {
  // Each check runs in its own child process, so the panel here is unchanged when the second one
  // starts.
  EXPECT_DEATH(hud_->setGranularity(2), "Unrecongized granularity 2.");
  EXPECT_DEATH(hud_->setStyle(5), "Unrecognized style 5.");
}

}  // namespace

namespace {

TEST_F(SlidingHUDTest, LongStripFollowsTheChapterAtEveryStep) {
  constexpr uint64_t kChapters = 100000;
  hud_->setNumberOfChapters(kChapters);
  hud_->setIndexesOfUnavailableChapters({5});
  // Makes 101 selections, from 0 to 99700. Each must give the chapter left behind its ordinary
  // colour back, which the check on 997 confirms.
  for (uint64_t index = 0; index < kChapters; index += 997) hud_->setIndexForCurrentChapter(index, true);
  hud_->setIndexForCurrentChapter(kChapters - 1);
  const auto& strip = *hud_->chaptersView();
  // The far end of the strip: 1700000 - 355 = 1699645.
  EXPECT_EQ(strip.scrollLayer()->bounds().origin.x, 17.0 * kChapters - 355);
  EXPECT_EQ(colourOfChapter(kChapters - 1), zk_whiteColor()->CGColor());
  EXPECT_EQ(colourOfChapter(997), zk_grayColor()->CGColor());
  // Index 5 is not a multiple of 997, so it was never selected and keeps the colour of an
  // unavailable chapter.
  EXPECT_EQ(colourOfChapter(5), zk_lightGrayColor()->CGColor());
  EXPECT_EQ(strip.chapterNumberLayers()[kChapters - 1]->attributedString()->string(), "100000");
}

}  // namespace
