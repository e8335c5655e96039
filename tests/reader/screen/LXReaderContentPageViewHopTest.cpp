// The drag recognizer's hop: from a hot corner to the neighbouring page, only
// next to the page where the selection began and within its chapter.
#include <gtest/gtest.h>

#include "platform/dispatch/ManualClock.h"
#include "platform/dispatch/PumpMain.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIWindow.h"
#include "reader/screen/LXReaderContentPageView.h"
#include "reader/screen/LXReaderView.h"

namespace {

// Chapters of empty content pages.
class Pages : public LXReaderViewDataSource, public LXReaderViewDelegate {
 public:
  std::vector<uint64_t> counts{3, 3};
  std::optional<NSIndexPath> began;

  uint64_t numberOfChaptersInReaderView(LXReaderView&) override { return counts.size(); }
  uint64_t numberOfPagesInChapter(LXReaderView&, uint64_t chapter) override { return counts.at(chapter); }
  Ref<LXReaderPageView> viewForPageAtIndexPath(LXReaderView& view, NSIndexPath indexPath) override {
    return LXReaderPageView::dequeueReusableViewInReaderView<LXReaderContentPageView>(view, indexPath);
  }
  std::optional<NSIndexPath> indexPathForPageBeganContentSelectionInReaderView(LXReaderView&) override {
    return began;
  }
};

class HopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reader = LXReaderView::create(window->bounds());
    reader->registerReusableViewClass<LXReaderContentPageView>();
    reader->setDataSource(pages);
    reader->setDelegate(pages);
    window->makeKeyAndVisible();
    window->addSubview(reader);
    reader->layoutSubviews();
  }
  void TearDown() override { pumpMainUntilIdle(); }
  void restOn(NSIndexPath page) {
    reader->setContentOffset(reader->rectForPageAtIndexPath(page).origin);
    reader->layoutSubviews();
  }
  LXReaderContentPageView& current() {
    return static_cast<LXReaderContentPageView&>(*reader->viewForPageAtIndexPath(*reader->indexPathForCurrentPage()));
  }
  // Where the paging view is bound after a hop from the current page.
  NSIndexPath hop(uint64_t corner) {
    current().hopFromHotCorner(corner);
    clock.advance(2);
    pumpMainUntilIdle();
    reader->layoutSubviews();
    return *reader->indexPathForCurrentPage();
  }

  ScopedManualClock clock;
  Ref<UIWindow> window = UIWindow::create(UIScreen::mainScreen()->bounds());
  Ref<Pages> pages = std::make_shared<Pages>();
  Ref<LXReaderView> reader;
};

TEST_F(HopTest, HopsOnlyNextToWhereTheSelectionBegan) {
  const struct {
    const char* what;
    NSIndexPath from;
    std::optional<NSIndexPath> began;
    uint64_t corner;
    NSIndexPath to;
  } cases[] = {
      {"to the next page of the same chapter", {0, 0}, NSIndexPath{0, 0}, 8, {0, 1}},
      {"back to the page where it began", {0, 1}, NSIndexPath{0, 0}, 1, {0, 0}},
      {"not two pages away from where it began", {0, 1}, NSIndexPath{0, 0}, 8, {0, 1}},
      {"not into another chapter", {0, 2}, NSIndexPath{0, 2}, 8, {0, 2}},
      {"not without a page where it began", {0, 0}, std::nullopt, 8, {0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    restOn(c.from);
    pages->began = c.began;
    EXPECT_EQ(hop(c.corner), c.to);
  }
}

}  // namespace
