// The reader control center demos of `qor ui-render`.
#include "tools/qor/ReaderControlCenterDemo.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "platform/dispatch/ManualClock.h"
#include "platform/dispatch/PumpMain.h"
#include "platform/uikit/UITouchDriver.h"
#include "reader/pages/LXReaderControlCenter.h"
#include "tools/qor/UiRenderDemos.h"
#include "ui/ZKKitInstall.h"

namespace {

// All bits set, the largest uint64_t, stands for no page or chapter. It is above any real index,
// so the title lookup treats it as out of range.
constexpr uint64_t kNone = ~uint64_t{0};
constexpr uint64_t kChapters = 12;
// Must stay a multiple of kChapters: the host finds a page's chapter by dividing by 240 / 12 = 20.
constexpr uint64_t kPages = 240;

// A book of twelve chapters of twenty pages, the eighth not bought.
class DemoHost : public LXReaderControlCenterDelegate {
 public:
  uint64_t numberOfProgressSlidablePagesInControlCenter(LXReaderControlCenterInterface&) override { return kPages; }
  uint64_t numberOfProgressSlidableChaptersInControlCenter(LXReaderControlCenterInterface&) override { return kChapters; }
  // Indexes count from zero, so 7 is the eighth chapter, "Ice".
  std::set<uint64_t> indexesOfUnavailableChaptersInControlCenter(LXReaderControlCenterInterface&) override { return {7}; }
  std::string controlCenterTitleForProgressSlidableChapterAtIndex(LXReaderControlCenterInterface&, uint64_t index) override {
    static const char* const titles[kChapters] = {
        "The Harbour in Winter", "Two Ledgers", "The Harbour Master", "The Thaw", "Under the Pier", "Accounts",
        "The Northern Road",     "Ice",         "The Second Winter",  "Debts",    "The Hearing",    "Spring"};
    // An index past the last chapter, kNone included, gets the book's title instead of reading
    // beyond the table.
    return index < kChapters ? titles[index] : "The Harbour Ledger";
  }
  float controlCenterProgressForProgressSlidableChapterAtIndex(LXReaderControlCenterInterface&, uint64_t index) override {
    // The place where the chapter begins, as a share of the book: chapter 3 gives 3 / 12 = 0.25,
    // which the page lookup turns into page 60, that chapter's first.
    return index < kChapters ? static_cast<float>(index) / kChapters : 0;
  }
  uint64_t controlCenterIndexOfProgressSlidablePageForPageWithProgress(LXReaderControlCenterInterface&, float progress) override {
    if (std::isnan(progress)) progress = 0.3f;
    // Progress 1 would give 240, one past the end, so the result is held at page 239.
    return std::min<uint64_t>(kPages - 1, static_cast<uint64_t>(progress * kPages));
  }
  uint64_t controlCenterIndexOfProgressSlidableChapterForPageWithProgress(LXReaderControlCenterInterface& c,
                                                                          float progress) override {
    const uint64_t page = controlCenterIndexOfProgressSlidablePageForPageWithProgress(c, progress);
    // Page 72 falls in chapter 72 / 20 = 3, and the last page, 239, in chapter 11. The title for a
    // progress value goes through this same division, so title and chapter can't disagree.
    return page == kNone ? kNone : page / (kPages / kChapters);
  }
  std::string controlCenterTitleForPageWithProgress(LXReaderControlCenterInterface& c, float progress) override {
    return controlCenterTitleForProgressSlidableChapterAtIndex(
        c, controlCenterIndexOfProgressSlidableChapterForPageWithProgress(c, progress));
  }
};

}  // namespace

Ref<UIWindow> readerControlCenterDemo(bool drag, bool dark, std::shared_ptr<void>& keepAlive, std::string& error) {
  // The knob's percent must not follow the caller's locale.
  setenv("LC_ALL", "en_US.UTF-8", 1);
  ZKKitInstall();
  Ref<UIWindow> window = readerSamplePageWindow(dark, error);
  if (!window) return nullptr;
  Ref<LXReaderControlCenter> controlCenter = LXReaderControlCenter::create(window->bounds());
  auto host = std::make_shared<DemoHost>();
  // The host is a local, so the caller's keepAlive is what keeps the delegate alive with the
  // window. It is set only once the sample page has opened.
  keepAlive = host;
  controlCenter->setDelegate(host);
  controlCenter->setStyle(dark ? 1 : 0);
  controlCenter->setTitle("The Harbour Ledger");
  controlCenter->setPurchaseStatus(2);
  controlCenter->setProgress(0.3f);
  window->addSubview(controlCenter);
  // The drag below reads the knob's and the bar's frames, which need this layout first.
  window->layoutIfNeeded();
  if (drag) {
    ScopedManualClock clock;
    UITouchDriver driver(window, clock.clock());
    const CGRect knob = controlCenter->progressBarKnobLayer()->frame();
    // A null target view means window coordinates in UIKit, and the touch driver works on the
    // window.
    const CGPoint from = controlCenter->toolbarContainer()->convertPointToView({CGRectGetMidX(knob), CGRectGetMidY(knob)}, nullptr);
    // Pulled well above the chapter line, at the fourth chapter's place.
    const double width = controlCenter->progressBarBackgroundLayer()->frame().size.width - knob.size.width;
    driver.down({from});
    // The knob's centre travels the bar's length less one knob, and twelve chapters make eleven
    // gaps. With a knob of 30 and a travel of 260, the fourth chapter lies at 15 + 260 * 3 / 11,
    // about 86.
    driver.move({{knob.size.width / 2 + width * 3.0 / (kChapters - 1), from.y - 90}});
    // Holds the finger still on the demo's clock. No release is sent here, so the picture shows
    // the drag under way.
    driver.wait(0.4);
  }
  pumpMainUntilIdle();
  window->layoutIfNeeded();
  return window;
}
