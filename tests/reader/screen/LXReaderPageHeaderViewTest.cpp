/*
 * Drives the pull-to-bookmark gesture on a whole content page, because the header's ribbon lies
 * among the page's own layers and the drag is the page's to handle. A test pulls and keeps the
 * finger down to look at the preview state, then releases and lets the clock run before looking at
 * the result. Ribbon colour, layer order, hint text and delegate counts must all agree on whether
 * the page is bookmarked. Remaining tests cover device sizes, visibility, empty header text and
 * style.
 */
#include "reader/screen/LXReaderPageHeaderView.h"

#include <gtest/gtest.h>

#include "foundation/ZKDeviceModel.h"
#include "platform/dispatch/ManualClock.h"
#include "platform/dispatch/PumpMain.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UITouchDriver.h"
#include "platform/uikit/UIWindow.h"
#include "reader/screen/LXReaderContentPageView.h"

namespace {

// Counts the calls, so a callback made twice is caught as well as a missing one.
struct BookmarkLog : LXReaderContentPageViewDelegate {
  int added = 0, removed = 0, dragging = 0;
  void readerContentPageViewDidAddBookmark(LXReaderContentPageView&) override { ++added; }
  void readerContentPageViewDidRemoveBookmark(LXReaderContentPageView&) override { ++removed; }
  void readerContentPageViewWillBeginDraggingBookmark(LXReaderContentPageView&) override { ++dragging; }
};

bool isPad() { return DeviceProfile::current().isPad(); }

// A layer without an attributed string gives an empty string here, so a missing hint fails the
// comparison instead of crashing.
std::string hint(const LXReaderPageHeaderView& header) {
  const Ref<NSAttributedString>& text = header.bookmarkInformationTextLayer()->attributedString();
  return text ? text->string() : "";
}

class PullToBookmarkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    page->setFrame(window->bounds());
    window->addSubview(page);
    window->makeKeyAndVisible();
    page->setDelegate(log);
    page->headerView()->setHeaderText("The Harbour");
    // Lays the page out at the window's size before any test measures frames or starts a drag.
    window->layoutIfNeeded();
  }
  void TearDown() override { pumpMainUntilIdle(); }

  // Pulls the page down by `distance` points and holds it there.
  void pull(double distance) {
    const CGPoint from{window->bounds().size.width / 2, 300};
    // The final false keeps the finger on the screen, so every pull needs a release() before the
    // next one.
    driver.drag(from, {from.x, from.y + distance}, 0.25, 15, false);
  }
  void release() {
    driver.lift();
    // Whatever the lift sets in motion gets two seconds of clock time, and then the main queue is
    // drained, before the test looks at the outcome.
    clock.advance(2);
    pumpMainUntilIdle();
  }
  CALayer& pageLayer() const { return *page->layer(); }
  // Sublayers are ordered from back to front, so a higher index is drawn on top. An absent ribbon
  // gives SIZE_MAX, which cannot pass as lying behind the page.
  size_t indexOfRibbon() const {
    const auto& layers = page->layer()->sublayers();
    for (size_t i = 0; i < layers.size(); ++i)
      if (layers[i] == page->headerView()->bookmarkLayer()) return i;
    return SIZE_MAX;
  }
  size_t indexOfLayer(const CALayer& layer) const {
    const auto& layers = page->layer()->sublayers();
    for (size_t i = 0; i < layers.size(); ++i)
      if (layers[i].get() == &layer) return i;
    return SIZE_MAX;
  }
  CGColor ribbonColour() const { return *page->headerView()->bookmarkLayer()->fillColor(); }

  ScopedManualClock clock;
  Ref<UIWindow> window = UIWindow::create(UIScreen::mainScreen()->bounds());
  UITouchDriver driver{window, clock.clock()};
  Ref<LXReaderContentPageView> page = LXReaderContentPageView::initWithReuseIdentifier("");
  Ref<BookmarkLog> log = std::make_shared<BookmarkLog>();
};

const CGColor kBlue{0x77 / 255.0, 0xA4 / 255.0, 0xB3 / 255.0, 1};
const CGColor kGrey{0xA6 / 255.0, 0xA6 / 255.0, 0xA6 / 255.0, 1};

// Compares channels with a tolerance, since the values are fractions of 255; alpha is not
// compared.
void expectColour(const CGColor& a, const CGColor& b) {
  EXPECT_NEAR(a.red, b.red, 1e-6);
  EXPECT_NEAR(a.green, b.green, 1e-6);
  EXPECT_NEAR(a.blue, b.blue, 1e-6);
}

TEST_F(PullToBookmarkTest, HeaderAndRibbonTakeTheDevicesSizes) {
  Ref<LXReaderPageHeaderView> header = page->headerView();
  // The header's bounds are converted to the page's coordinates because the ribbon's frame is
  // already in them, the ribbon being a sublayer of the page's layer.
  const CGRect headerFrame = header->convertRectToView(header->bounds(), page.get());
  const CGRect ribbon = header->bookmarkLayer()->frame();
  if (isPad()) {
    EXPECT_EQ(headerFrame.size.height, zk_deviceCategory() == ZKDeviceCategoryPadMini ? 62 : 61);
    EXPECT_EQ(ribbon.size.width, 23);
    EXPECT_EQ(ribbon.size.height, 42);
    EXPECT_EQ(ribbon.origin.x, CGRectGetMaxX(headerFrame));  // in the side margin, right of the header
  } else {
    // Height is tested before scale: screens up to 568 points high get 36, the others 43 at scale
    // 3 and 44 otherwise.
    const bool small = DeviceProfile::current().screenHeight <= 568;
    const bool plus = DeviceProfile::current().scale == 3;
    EXPECT_EQ(headerFrame.size.height, small ? 36 : plus ? 43 : 44);
    EXPECT_EQ(ribbon.size.width, 15);
    EXPECT_EQ(ribbon.size.height, 28);
    EXPECT_EQ(ribbon.origin.x, CGRectGetMaxX(headerFrame) - 15);  // inside, 15 from its right edge
  }
  EXPECT_EQ(ribbon.origin.y, 0);
  // At rest the ribbon waits behind the page, in grey, with the pull hint.
  EXPECT_LT(indexOfRibbon(), indexOfLayer(*page->scrollView()->layer()));
  expectColour(ribbonColour(), kGrey);
  EXPECT_EQ(hint(*header), "Pull down to add bookmark");
}

TEST_F(PullToBookmarkTest, PullingFarEnoughAndLettingGoAddsTheBookmark) {
  // Twice the ribbon's height on either device: 2 × 42 = 84 on the pad, 2 × 28 = 56 on the phone.
  const double threshold = isPad() ? 84 : 56;
  pull(threshold);
  EXPECT_EQ(log->dragging, 1);
  // With the finger still down the page only previews the outcome: hint and colour change, but
  // isBookmarked() turns true after the release.
  EXPECT_TRUE(page->headerView()->isBookmarkingActivated());
  EXPECT_EQ(hint(*page->headerView()), "Release to add bookmark");
  expectColour(ribbonColour(), kBlue);
  release();
  EXPECT_TRUE(page->headerView()->isBookmarked());
  // Activation belongs to the pull in progress and must be off again, or the next pull would start
  // as if already far enough.
  EXPECT_FALSE(page->headerView()->isBookmarkingActivated());
  EXPECT_EQ(log->added, 1);
  EXPECT_EQ(log->removed, 0);
  EXPECT_EQ(indexOfRibbon(), page->layer()->sublayers().size() - 1);  // in front of the page
  expectColour(ribbonColour(), kBlue);
  EXPECT_EQ(hint(*page->headerView()), "Pull down to remove bookmark");

  // The same pull again takes it away.
  pull(threshold);
  EXPECT_EQ(hint(*page->headerView()), "Release to remove bookmark");
  // The preview shows the state to come, so a pull that would remove the bookmark turns the ribbon
  // grey.
  expectColour(ribbonColour(), kGrey);
  release();
  EXPECT_FALSE(page->headerView()->isBookmarked());
  EXPECT_EQ(log->removed, 1);
  // Still 1 from the first pull: removing must not also report an addition.
  EXPECT_EQ(log->added, 1);
}

TEST_F(PullToBookmarkTest, APointShortChangesNothing) {
  // 83 points on the pad or 55 on the phone, which puts the limit exactly at the threshold used
  // above.
  pull((isPad() ? 84 : 56) - 1);
  EXPECT_FALSE(page->headerView()->isBookmarkingActivated());
  EXPECT_EQ(hint(*page->headerView()), "Pull down to add bookmark");
  release();
  EXPECT_FALSE(page->headerView()->isBookmarked());
  EXPECT_EQ(log->added + log->removed, 0);
}

TEST_F(PullToBookmarkTest, HiddenAndAlphaReachRibbonAndHint) {
  Ref<LXReaderPageHeaderView> header = page->headerView();
  // The ribbon hangs from the page's layer, not the header's, so it would not fade with the header
  // by itself; the header has to pass its alpha and hidden flag on.
  header->setAlpha(0.5);
  EXPECT_FLOAT_EQ(header->bookmarkLayer()->opacity(), 0.5);
  EXPECT_FLOAT_EQ(header->bookmarkInformationTextLayer()->opacity(), 0.5);
  header->setHidden(true);
  EXPECT_TRUE(header->bookmarkLayer()->isHidden());
  EXPECT_TRUE(header->bookmarkInformationTextLayer()->isHidden());
  header->setHidden(false);
  EXPECT_FALSE(header->bookmarkLayer()->isHidden());
}

TEST_F(PullToBookmarkTest, AnEmptyHeaderTextStillShowsTheHint) {
  page->headerView()->setHeaderText("");
  // Empty text leaves the header's text layer with no string at all, while the hint has its own
  // layer and stays.
  EXPECT_FALSE(page->headerView()->headerTextLayer()->attributedString());
  EXPECT_EQ(hint(*page->headerView()), "Pull down to add bookmark");
}

TEST_F(PullToBookmarkTest, HeaderStyleRecoloursThePage) {
  page->headerView()->setStyle(1);
  // The qualified call reads the colour stored by UIView itself, passing by any override in the
  // page class.
  const CGColor own = page->UIView::backgroundColor()->CGColor();
  EXPECT_NEAR(own.red, 34 / 255.0, 1e-6);
  EXPECT_EQ(page->scrollViewTopOverlayView()->themeStyleType(), 1u);
  EXPECT_EQ(page->scrollViewBottomOverlayView()->themeStyleType(), 1u);
  page->headerView()->setStyle(0);
  EXPECT_NEAR(page->UIView::backgroundColor()->CGColor().red, 228 / 255.0, 1e-6);
}

}  // namespace
