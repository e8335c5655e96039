// The reader screen over the sample book (a beginning page, three chapters of
// 4, 2 and 2 pages, an ending page), driven as the app drives it: bound to a
// context, shown in a window, pumped on the manual clock.
#include "reader/screen/LXReaderViewController.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <mutex>

#include "ReaderPageFixtures.h"
#include "ReaderScreenWaits.h"
#include "platform/dispatch/MainThread.h"
#include "platform/dispatch/ManualClock.h"
#include "platform/dispatch/PumpMain.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/uikit/UIApplication.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UITouchDriver.h"
#include "reader/core/chapter/LXChapter.h"
#include "reader/core/chapter/LXReaderQorPlaceholderChapter.h"
#include "reader/core/chapter/LXReaderQorTableOfContentsItem.h"
#include "reader/core/requests/LXReaderRequestCoordinator.h"
#include "reader/core/styles/LXReaderStylePresets.h"
#include "tests/reader/core/ChapterFixtures.h"

namespace {

constexpr uint64_t kAllOnes = ~uint64_t{0};

// The sample book as the reader sees an installed works; flags a test may turn.
class SamplePublication : public ListPublication {
 public:
  bool needsDownloading = false;
  bool composite = false;
  // Unset, the publication has no purchase status at all. That differs from 0, which the tests use
  // for owned, and from all ones, used for not bought.
  std::optional<uint64_t> purchasable;
  bool needsInitiatePublicationDownloading() override { return needsDownloading; }
  bool isCompositePublication() override { return composite; }
  std::optional<uint64_t> purchasableStatus() const override { return purchasable; }
};

// A chapter of a serial without its package, owned or not.
class SerialPlaceholderChapter : public NSObject, public LXReaderQorChapter {
 public:
  explicit SerialPlaceholderChapter(uint64_t status) : status_(status) {}
  std::optional<uint64_t> purchasableStatus() const override { return status_; }
  std::string description() const override { return "SerialPlaceholderChapter"; }

 private:
  uint64_t status_;
};

void drainRendering() { drainReaderRendering(); }

// The counter gives each chapter an id and a cache directory of its own, so a new chapter starts
// without stored page counts; the tests about building them rely on that. The id is raised in the
// line that names the directory, after the chapter was made with it, so both carry the same
// number. The directories live until the process ends.
Ref<LXChapter> contentChapter(const std::string& package) {
  static TempDir caches;
  static uint64_t chapterID = 5000;
  Ref<LXChapter> chapter = LXChapter::initWithWorksID(78, chapterID);
  const std::string cache = caches.file("cache-" + std::to_string(chapterID++));
  std::filesystem::create_directories(cache);
  chapter->setChapterCacheDirectory(cache);
  chapter->setPackagePath(package);
  return chapter;
}

// Chapter indexes are 0 for the beginning page, 1 to 3 for the text and 4 for the ending page. At
// the medium size, with 1, 4, 2, 2 and 1 pages, the chapters start at the pages 0, 1, 5, 7 and 9
// of the publication. The page numbers expected further down come from these starts: page 1 of
// chapter 2 is 5 + 1 = 6.
Ref<SamplePublication> samplePublication() {
  auto publication = std::make_shared<SamplePublication>();
  publication->chapters.push_back(LXReaderQorChapter::publicationBeginnningPlaceholderChapter());
  for (uint64_t id : {1001, 1002, 1003}) publication->chapters.push_back(contentChapter(samplePackage(id)));
  publication->chapters.push_back(LXReaderQorChapter::publicationEndingPlaceholderChapter());
  return publication;
}

// Underlines and annotations go out unchanged for whichever page asks, so sorting out what belongs
// on a page is left to the screen.
struct FakeDataSource : LXReaderViewControllerDataSource {
  std::optional<LXReaderExternalLocation> restore;
  // Tells how often the screen tried to restore a place, which shows whether a binding or a reload
  // got that far.
  int restoreAsked = 0;
  // The marks are asked for on the rendering queue, several pages at once.
  std::mutex mutex;
  // Holds one entry per request. Counting the entries equal to a page's location shows whether the
  // page was answered from the cache or asked for again.
  std::vector<LXReaderExternalLocation> underlinesAsked;
  std::vector<std::optional<LXReaderExternalLocation>> underlines;
  std::vector<Ref<LXReaderAnnotation>> annotations;
  std::optional<LXReaderExternalLocation> readerViewControllerShouldRestorePersistentExternalLocation(
      LXReaderViewController&) override {
    ++restoreAsked;
    return restore;
  }
  std::vector<std::optional<LXReaderExternalLocation>> readerViewControllerExternalLocationsForUnderlines(
      LXReaderViewController&, const LXReaderExternalLocation& pageLocation) override {
    std::lock_guard lock(mutex);
    underlinesAsked.push_back(pageLocation);
    return underlines;
  }
  std::vector<Ref<LXReaderAnnotation>> readerViewControllerAnnotationsAtExternalLocation(
      LXReaderViewController&, const LXReaderExternalLocation&) override {
    std::lock_guard lock(mutex);
    return annotations;
  }
};

struct FakeDelegate : LXReaderViewControllerDelegate {
  // Unset: the method is "not implemented".
  std::optional<Ref<NSProgress>> pending;
  // Null by default, which plays an app that was asked for a download and did not start one.
  Ref<NSProgress> startedDownload;
  std::vector<uint64_t> downloadReasons;
  int willStartLoading = 0, didFinishLoading = 0, willStartReading = 0, didFinishReading = 0;
  // There are three answers: unset means that the app does not say, a null progress that no
  // download is running, and a progress that one is. The screen treats the first two differently,
  // so tests must choose between leaving pending alone and assigning Ref<NSProgress>().
  std::optional<Ref<NSProgress>> pendingDownloadingProgressInReaderViewController(LXReaderViewController&) override {
    return pending;
  }
  Ref<NSProgress> readerViewControllerDidDownloadPurchasable(LXReaderViewController&,
                                                             const Ref<LXReaderQorPurchasable>&,
                                                             uint64_t reason) override {
    // The reason is noted even when no download is handed back, so the list counts requests and
    // not downloads.
    downloadReasons.push_back(reason);
    return startedDownload;
  }
  void readerViewControllerWillStartLoading(LXReaderViewController&) override { ++willStartLoading; }
  void readerViewControllerDidFinishLoading(LXReaderViewController&) override { ++didFinishLoading; }
  void readerViewControllerWillStartReading(LXReaderViewController&) override { ++willStartReading; }
  void readerViewControllerDidFinishReading(LXReaderViewController&) override { ++didFinishReading; }
};

// Counts the hooks and the paging view's reloads, with the state at each reload.
class CountingController : public LXReaderViewController {
 public:
  // The two changes have counters of their own because a test expects exactly one of them: a new
  // theme needs a redraw, a new text size needs a layout.
  int layoutHooks = 0, displayHooks = 0;
  // Every context hook, the two above among them.
  int contextHooks = 0;
  int controlCenterWillAppearCount = 0;
  struct Reload {
    bool loadingViewUp;
  };
  std::vector<Reload> reloads;
  void readerViewWillReloadData(LXReaderView& view) override {
    // The state is read before the base class reloads, so it shows whether the loading view was
    // still up when the reload began.
    reloads.push_back({loadingView() != nullptr});
    LXReaderViewController::readerViewWillReloadData(view);
  }

 protected:
  void contextWillInvalidateLayout() override {
    ++layoutHooks;
    ++contextHooks;
    LXReaderViewController::contextWillInvalidateLayout();
  }
  void contextDidInvalidateLayout() override {
    ++contextHooks;
    LXReaderViewController::contextDidInvalidateLayout();
  }
  // Counted without a call to the base class, like the two hooks for a finished and a malformed
  // cache. Hooks whose work the tests depend on pass the call on.
  void contextWillInvalidateDisplay() override { ++contextHooks; }
  void contextDidInvalidateDisplay() override {
    ++displayHooks;
    ++contextHooks;
    LXReaderViewController::contextDidInvalidateDisplay();
  }
  void contextWillStartBuildingCache() override {
    ++contextHooks;
    LXReaderViewController::contextWillStartBuildingCache();
  }
  void contextDidFinishBuildingCache() override { ++contextHooks; }
  void contextDidEncounterMalformedCacheForChapterAtIndex(uint64_t) override { ++contextHooks; }
  void controlCenterWillAppear(bool animated) override {
    ++controlCenterWillAppearCount;
    LXReaderViewController::controlCenterWillAppear(animated);
  }

 public:
  std::vector<std::pair<NSIndexPath, std::string>> failedRenders;
  bool failedOffMain = false;

 protected:
  void contextDidFailToRenderPageAtIndexPath(const NSIndexPath& indexPath, const std::string& identifier) override {
    ++contextHooks;
    // Uses |= so that one call from another thread is remembered, whatever thread the later ones
    // come from.
    failedOffMain |= !isMainThread();
    failedRenders.emplace_back(indexPath, identifier);
  }
};

// Gives each test its own publication, context, controller and window. SetUp binds nothing yet: a
// test can still change the publication, the context or the delegate before it calls open() or
// show(), and the first load then sees the change.
class ReaderViewControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LXReaderScreenNeighbours::reset();
    // The persistent styles are static and outlive a test, so they are put back before the new
    // context is made. The page numbers in the tests hold for the medium size.
    LXReaderContext::setPersistentContentStyleType(LXReaderStyleContentStyleTypeMedium);
    LXReaderContext::setPersistentThemeStyleType(LXReaderStyleThemeStyleTypeLight);
    publication = samplePublication();
    context = LXReaderContext::contextWithPublication(publication);
    controller = std::make_shared<CountingController>();
    controller->setDataSource(dataSource);
    controller->setDelegate(delegate);
    window->makeKeyAndVisible();
  }

  // The views go on main, after the render jobs that may still hold them.
  void TearDown() override {
    drainRendering();
    window->setRootViewController(nullptr);
    controller.reset();
    pumpMainUntilIdle();
  }

  // Binds the context, shows the screen and waits for the pages.
  void open() {
    // A failed ASSERT in a helper leaves the helper and not the test, so the failure is reported
    // but the lines after open() still run.
    show();
    ASSERT_TRUE(settle());
  }
  // For tests that want to look at the loading view or never get past it. open() would wait there
  // until its limit runs out.
  void show() {
    controller->setContext(context);
    window->setRootViewController(controller);
  }

  // Runs main and the clock until the data is ready and no loading view is up,
  // then lets fades and renders end.
  bool settle() {
    // The clock moves inside the condition, so each check also carries the fade of the loading
    // view forward; pumping alone would not end it. Both parts of the condition matter, as the
    // loading view can be absent while the pages are not ready yet. The half second afterwards
    // runs even if the wait failed.
    const bool ready = pumpMainUntil(
        [&] {
          clock.advance(0.05);
          return !controller->loadingView() && controller->canSavePersistentExternalLocation();
        },
        120);
    for (int i = 0; i < 10; ++i) {
      clock.advance(0.05);
      pumpMainUntilIdle();
    }
    window->layoutIfNeeded();
    return ready;
  }

  // Advances the clock in small steps, pumping main after each.
  void run(double seconds) {
    // Small steps let a timer or a fade end close to its due time. As t is a sum of rounded steps,
    // the loop may take one step more than seconds / 0.01, so the tests check some hundredths
    // before and after a limit and not on it.
    for (double t = 0; t < seconds; t += 0.01) {
      clock.advance(0.01);
      pumpMainUntilIdle();
    }
  }

  // Takes the chapter first, as the other helpers here do, and turns the order round for
  // indexPathForPage. The move is not animated, so the page is current on return, but it may not
  // be rendered yet; renderedPage() waits for that.
  void go(uint64_t chapter, uint64_t page) {
    controller->readerView()->scrollToPageAtIndexPath(indexPathForPage(page, chapter), false);
    window->layoutIfNeeded();
    pumpMainUntilIdle();
  }

  // Null when the page has no view at the moment, or when the view is one for a placeholder
  // chapter and not for text.
  LXReaderContentPageView* contentPage(uint64_t chapter, uint64_t page) {
    return dynamic_cast<LXReaderContentPageView*>(
        controller->readerView()->viewForPageAtIndexPath(indexPathForPage(page, chapter)));
  }

  // The content page, rendered.
  LXReaderContentPageView* renderedPage(uint64_t chapter, uint64_t page) {
    // Gives null both for a page without a view and for one that is not rendered in time, so
    // callers assert on the pointer. Draining afterwards ends the jobs of the neighbouring pages
    // as well, which could otherwise still be asking the data source.
    LXReaderContentPageView* view = contentPage(chapter, page);
    if (!view || !pumpMainUntil([&] { return view->page() != nullptr; }, 60)) return nullptr;
    drainRendering();
    return view;
  }

  // The location runs from the page's first line to its last, each as a block and a character
  // inside it. Tests use it as the expected value for what the screen saves or looks up, so it is
  // taken from the context and not from the controller.
  LXReaderExternalLocation locationOf(uint64_t chapter, uint64_t page) {
    LXReaderExternalLocation l{chapter, 0, 0, 0, 0};
    context->getBlockIDForParagraphOfFirstLineForPageAtIndex(&l.blockID, &l.relativeCharacterIndex, page, chapter);
    context->getBlockIDForParagraphOfLastLineForPageAtIndex(&l.blockID2, &l.relativeCharacterIndex2, page, chapter);
    return l;
  }

  // Declared before the window and the controller, so the manual clock is in force while they are
  // built and until they are destroyed.
  ScopedManualClock clock;
  Ref<SamplePublication> publication;
  Ref<LXReaderContext> context;
  Ref<UIWindow> window = UIWindow::create(UIScreen::mainScreen()->bounds());
  Ref<CountingController> controller;
  Ref<FakeDataSource> dataSource = std::make_shared<FakeDataSource>();
  Ref<FakeDelegate> delegate = std::make_shared<FakeDelegate>();
};

// --- Binding

TEST_F(ReaderViewControllerTest, BindingTheSameContextAgainDoesNothing) {
  open();
  go(2, 1);
  controller->setContext(context);
  run(0.5);
  EXPECT_EQ(dataSource->restoreAsked, 1);
  EXPECT_EQ(controller->indexPathForCurrentPage(), indexPathForPage(1, 2));
}

TEST_F(ReaderViewControllerTest, BindingNilStopsObservingAndDropsTheCurrentPage) {
  open();
  ASSERT_TRUE(controller->indexPathForCurrentPage());
  controller->setContext(nullptr);
  EXPECT_FALSE(controller->indexPathForCurrentPage());
  // Counted after the unbinding, so hooks that ran while the screen was still bound do not matter.
  // The notifications name the old context as their sender, the one the screen had been observing.
  const int hooksBefore = controller->contextHooks;
  for (const char* name :
       {LXReaderContextWillInvalidateLayoutNotification, LXReaderContextDidInvalidateLayoutNotification,
        LXReaderContextWillInvalidateDisplayNotification, LXReaderContextDidInvalidateDisplayNotification,
        LXReaderContextWillStartBuildingCacheNotification, LXReaderContextDidFinishBuildingCacheNotification,
        LXReaderContextDidEncounterMalformedChapterCacheNotification, LXReaderContextDidFailToRenderPageNotification})
    NSNotificationCenter::defaultCenter()->postNotificationNameFromSender(name, context.get());
  run(0.1);
  EXPECT_EQ(controller->contextHooks, hooksBefore) << "none of the eight reaches an unbound screen";
  EXPECT_EQ(controller->externalLocation(), LXReaderExternalLocation{});
}

TEST_F(ReaderViewControllerTest, AThemeChangeRecoloursAndRedrawsVisiblePages) {
  open();
  go(1, 1);
  LXReaderContentPageView* page = renderedPage(1, 1);
  ASSERT_TRUE(page);
  // The checks follow without pumping or moving the clock: the colours have to change inside this
  // call. Only the text itself is drawn again later.
  context->setThemeStyleType(LXReaderStyleThemeStyleTypeDark);
  EXPECT_EQ(controller->displayHooks, 1);
  Ref<UIColor> dark = LXReaderStylePresets::sharedPresets().themeStyleWithType(1)->backgroundColor;
  EXPECT_TRUE(controller->view()->backgroundColor()->isEqual(*dark));
  EXPECT_TRUE(page->backgroundColor()->isEqual(*dark));
  EXPECT_EQ(page->headerView()->style(), 1u);
  EXPECT_EQ(controller->preferredStatusBarStyle(), UIStatusBarStyleLightContent);
}

// Page numbers change with the text size, so staying on page 2 would be wrong. The place is kept
// as a block and a character of the old first line, and the expected page is the one that holds
// this character in the new layout.
TEST_F(ReaderViewControllerTest, AFontSizeChangeKeepsThePagesFirstLine) {
  open();
  go(1, 2);
  const LXReaderExternalLocation before = controller->externalLocation();
  context->setContentStyleType(LXReaderStyleContentStyleTypeExtraLarge);
  ASSERT_TRUE(settle());
  EXPECT_EQ(controller->layoutHooks, 1);
  const std::optional<NSIndexPath> now = controller->indexPathForCurrentPage();
  ASSERT_TRUE(now);
  EXPECT_EQ(indexPathChapter(*now), 1u);
  EXPECT_EQ(indexPathPage(*now),
            context->indexOfPageForParagraphWithBlockID(before.blockID, before.relativeCharacterIndex, 1));
}

TEST_F(ReaderViewControllerTest, AFailedRenderReachesItsHookOnMain) {
  open();
  struct Drawable : LXReaderDrawable {
    std::string renderingIdentifier() override { return "failing"; }
    void renderPage(const Ref<VXPage>&, CGPoint, VXImageAttachmentManager*,
                    LXReaderTextSelectionMnemonicProvider*) override {}
  };
  auto drawable = std::make_shared<Drawable>();
  // Chapter 2 has two pages, so page 99 cannot be rendered. The drawable only supplies the
  // identifier that has to come back with the failure.
  context->renderPage(99, 2, drawable);
  ASSERT_TRUE(pumpMainUntil([&] { return !controller->failedRenders.empty(); }, 60));
  EXPECT_EQ(controller->failedRenders[0].first, indexPathForPage(99, 2));
  EXPECT_EQ(controller->failedRenders[0].second, "failing");
  EXPECT_FALSE(controller->failedOffMain);
}

// --- Readiness and loading

TEST_F(ReaderViewControllerTest, APendingDownloadShowsItsProgressNotAnIndeterminateOne) {
  Ref<NSProgress> download = NSProgress::discreteProgressWithTotalUnitCount(100);
  download->setCompletedUnitCount(40);
  delegate->pending = download;
  show();
  run(0.5);
  ASSERT_TRUE(controller->loadingView());
  EXPECT_EQ(controller->loadingView()->progress(), download);
  auto* standIn = dynamic_cast<LXReaderStandInLoadingView*>(controller->loadingView().get());
  ASSERT_TRUE(standIn);
  EXPECT_EQ(standIn->text(), "Loading 40%");
  EXPECT_EQ(delegate->willStartLoading, 1);
  EXPECT_TRUE(delegate->downloadReasons.empty());
  EXPECT_EQ(delegate->willStartReading, 0);
}

TEST_F(ReaderViewControllerTest, ANeverDownloadedWorksAsksForItsFirstDownloadOnce) {
  publication->needsDownloading = true;
  delegate->startedDownload = NSProgress::discreteProgressWithTotalUnitCount(10);
  show();
  // A second leaves time for the screen to try again several times. The list must still hold a
  // single reason, as a repeated attempt may not ask for another download.
  run(1);
  EXPECT_EQ(delegate->downloadReasons, std::vector<uint64_t>{LXReaderDownloadReasonBootstrapping});
  ASSERT_TRUE(controller->loadingView());
  EXPECT_EQ(controller->loadingView()->progress(), delegate->startedDownload);
}

// The chapters come with empty cache directories, so their pages have to be counted before
// anything can be shown. This loading has no known length and is the screen's own work: the
// delegate hears that reading starts, but didFinishLoading stays 0, unlike in the tests where a
// download ends.
TEST_F(ReaderViewControllerTest, MissingPageCountsBuildBehindAnIndeterminateViewWithoutDidFinish) {
  show();
  ASSERT_TRUE(controller->loadingView());
  Ref<NSProgress> progress = controller->loadingView()->progress();
  ASSERT_TRUE(progress);
  EXPECT_TRUE(progress->isIndeterminate());
  pumpMainUntil([&] { return controller->loadingView() && controller->loadingView()->isBuildingCache(); }, 60);
  EXPECT_TRUE(controller->loadingView() && controller->loadingView()->isBuildingCache());
  EXPECT_EQ(delegate->willStartReading, 0);
  ASSERT_TRUE(settle());
  EXPECT_EQ(delegate->didFinishLoading, 0);
  EXPECT_EQ(delegate->willStartReading, 1);
  EXPECT_EQ(controller->indexPathForCurrentPage(), indexPathForPage(0, 0));
}

// Follows a finished download along the clock. The progress completes while the app still reports
// the download, so the reload finds it, gives up and is tried again later. The loading view is
// still there after 0.05 + 0.2 seconds and gone after another 0.1, which fits a fade of 0.3.
// Reloads may come again only after that.
TEST_F(ReaderViewControllerTest, AReloadAskedWhileLoadingRunsAtTheFirstRetryAfterTheViewIsGone) {
  std::atomic<bool> counted{false};
  // The page counts are built beforehand, so the download is the only thing that can hold the
  // pages back. The flag is atomic because the completion need not run on the main thread.
  context->buildChapterNumberOfPagesCacheWithCompletion([&] { counted = true; });
  ASSERT_TRUE(pumpMainUntil([&] { return counted.load(); }, 120));
  Ref<NSProgress> download = NSProgress::discreteProgressWithTotalUnitCount(10);
  delegate->pending = download;
  show();
  run(0.5);
  ASSERT_TRUE(controller->loadingView());
  controller->reloads.clear();
  // The download ends: the stand-in hears it before the app forgets the
  // download, so the reload it asks for waits.
  download->setCompletedUnitCount(10);
  ASSERT_EQ(controller->reloads.size(), 1u);
  EXPECT_TRUE(controller->reloads[0].loadingViewUp) << "the paging view reloads as the loading view fades";
  run(0.05);
  // From here the app says that no download is running. This is not the same as leaving pending
  // unset, which would mean that it does not say.
  delegate->pending = Ref<NSProgress>();
  run(0.2);
  EXPECT_EQ(controller->reloads.size(), 1u) << "no reload while the loading view fades";
  ASSERT_TRUE(controller->loadingView());
  run(0.1);
  EXPECT_FALSE(controller->loadingView());
  run(0.1);
  ASSERT_GE(controller->reloads.size(), 2u);
  // Starts at 1 because the first reload is the one that happens, as checked above, while the
  // loading view is still up.
  for (size_t i = 1; i < controller->reloads.size(); ++i) EXPECT_FALSE(controller->reloads[i].loadingViewUp);
  EXPECT_EQ(delegate->didFinishLoading, 1);
  EXPECT_EQ(dataSource->restoreAsked, 0) << "the reload that found the download drops its completion";
}

TEST_F(ReaderViewControllerTest, TheIdleTimerIsHeldOffWhileReadingAndRestored) {
  controller->setIdleTimerDisabledDuringReading(true);
  // The idle timer belongs to the application and is shared by the tests, so it gets a known value
  // first and is switched back at the end.
  UIApplication::sharedApplication()->setIdleTimerDisabled(false);
  open();
  EXPECT_TRUE(UIApplication::sharedApplication()->isIdleTimerDisabled());
  // Only the difference matters. Hiding the window makes the screen stop reading, which must add
  // exactly one call.
  const int finished = delegate->didFinishReading;
  window->setHidden(true);
  EXPECT_FALSE(UIApplication::sharedApplication()->isIdleTimerDisabled());
  EXPECT_EQ(delegate->didFinishReading, finished + 1);
  // Someone else holds it off: leaving keeps it so.
  UIApplication::sharedApplication()->setIdleTimerDisabled(true);
  window->setHidden(false);
  window->setHidden(true);
  EXPECT_TRUE(UIApplication::sharedApplication()->isIdleTimerDisabled());
  UIApplication::sharedApplication()->setIdleTimerDisabled(false);
}

// --- Locations

TEST_F(ReaderViewControllerTest, WithoutACurrentPageTheLocationIsAllZeros) {
  EXPECT_EQ(controller->externalLocation(), LXReaderExternalLocation{});
  controller->setContext(context);
  EXPECT_EQ(controller->externalLocation(), LXReaderExternalLocation{});
  // The page counts build on; the test ends after them.
  ASSERT_TRUE(settle());
}

TEST_F(ReaderViewControllerTest, APlaceholderLocationOpensItsFirstPageWhateverItsIds) {
  open();
  go(2, 1);
  controller->setExternalLocation({4, 999, 12, 77, 3});
  EXPECT_EQ(controller->indexPathForCurrentPage(), indexPathForPage(0, 4));
  // Both placeholder chapters resolve without a look at the block ids, which belong to nothing
  // here. The ending page is 1 + 4 + 2 + 2 = 9 pages into the publication.
  EXPECT_EQ(controller->pageNumberForExternalLocation({0, 5, 5, 5, 5}), 0u);
  EXPECT_EQ(controller->pageNumberForExternalLocation({4, 5, 5, 5, 5}), 9u);
}

TEST_F(ReaderViewControllerTest, AnUnknownBlockGivesNilNaNAndAllOnesWithAWarningEach) {
  open();
  go(2, 0);
  ReaderLogCapture log;
  // The chapter exists but has no such block. Setting the location then leaves the page alone, the
  // progress is NaN and the page number is all ones. Each of the three calls looks the block up
  // and logs one warning, which gives the count of 3.
  const LXReaderExternalLocation unknown{1, 987654, 0, 987654, 0};
  controller->setExternalLocation(unknown);
  EXPECT_EQ(controller->indexPathForCurrentPage(), indexPathForPage(0, 2));
  EXPECT_TRUE(std::isnan(controller->progressForExternalLocation(unknown)));
  EXPECT_EQ(controller->pageNumberForExternalLocation(unknown), kAllOnes);
  size_t failed = 0;
  for (const std::string& warning : log.warnings())
    failed += warning.find("indexOfPageForParagraphWithBlockID") != std::string::npos;
  EXPECT_EQ(failed, 3u);
}

// A placeholder has no text to come back to, so the saved place moves to the last page of the
// chapter before it: chapter 3 has two pages, hence page 1. externalLocation() itself still
// reports the ending page, and for a page of text both describe the same place.
TEST_F(ReaderViewControllerTest, TheEndingPageSavesTheLastPageOfTheTextBeforeIt) {
  open();
  go(4, 0);
  EXPECT_EQ(controller->externalLocation(), (LXReaderExternalLocation{4, 0, 0, 0, 0}));
  EXPECT_EQ(controller->canonicalizedPersistentExternalLocation(), locationOf(3, 1));
  go(1, 3);
  EXPECT_EQ(controller->canonicalizedPersistentExternalLocation(), locationOf(1, 3));
}

TEST_F(ReaderViewControllerTest, RestoringTable) {
  struct Case {
    const char* what;
    std::optional<LXReaderExternalLocation> saved;
    NSIndexPath expected;
  };
  const Case cases[] = {
      {"nothing saved opens the first page", std::nullopt, indexPathForPage(0, 0)},
      {"a chapter past the end opens the first page without stopping", LXReaderExternalLocation{9, 5, 0, 5, 0},
       indexPathForPage(0, 0)},
      {"a missing block id opens its chapter's first page", LXReaderExternalLocation{2, kAllOnes, 0, 0, 0},
       indexPathForPage(0, 2)},
      {"a missing chapter with a missing block id opens the first page", LXReaderExternalLocation{7, kAllOnes, 0, 0, 0},
       indexPathForPage(0, 0)},
  };
  open();
  for (const Case& c : cases) {
    // Each row starts from a page that none of them expects, so a restore that does nothing cannot
    // pass. The chapters 9 and 7 in the table lie beyond the last index, 4.
    go(3, 1);
    dataSource->restore = c.saved;
    controller->restorePersistentExternalLocation();
    EXPECT_EQ(controller->indexPathForCurrentPage(), c.expected) << c.what;
  }
  // A real saved place: its page.
  dataSource->restore = locationOf(1, 2);
  controller->restorePersistentExternalLocation();
  EXPECT_EQ(controller->indexPathForCurrentPage(), indexPathForPage(2, 1));
}

// The same location gets two treatments. Asked for a number, the screen answers all ones or NaN;
// chosen in the table of contents, it still goes somewhere, to the first page of the last chapter,
// and answers true.
TEST_F(ReaderViewControllerTest, AStoredLocationInAMissingChapterIsNoPlace) {
  open();
  ReaderLogCapture log;
  EXPECT_EQ(controller->pageNumberForExternalLocation({9, 1, 0, 1, 0}), kAllOnes);
  EXPECT_TRUE(std::isnan(controller->progressForExternalLocation({9, 1, 0, 1, 0})));
  // The table of contents sends an unresolvable entry to the last chapter's first page.
  go(1, 1);
  EXPECT_TRUE(controller->readerTableOfContentsDidSelectExternalLocation({9, 1, 0, 1, 0}));
  EXPECT_EQ(controller->readerView()->indexPathForCurrentPage(), indexPathForPage(0, 4));
  go(1, 1);
  // This is the largest signed value and not all ones, so code that compares with all ones alone
  // would not recognize it. A table of contents can pass it in all five fields.
  constexpr uint64_t kNSNotFound = static_cast<uint64_t>(INT64_MAX);
  const LXReaderExternalLocation invalid{kNSNotFound, kNSNotFound, kNSNotFound, kNSNotFound, kNSNotFound};
  EXPECT_EQ(controller->readerTableOfContentsPageNumberForExternalLocation(invalid), kAllOnes);
  EXPECT_TRUE(controller->readerTableOfContentsDidSelectExternalLocation(invalid));
  EXPECT_EQ(controller->readerView()->indexPathForCurrentPage(), indexPathForPage(0, 4));
  // Both variables start at 9, which is neither of the right answers, so an answer that is not
  // written shows up.
  uint64_t page = 9, chapter = 9;
  EXPECT_TRUE(controller->readerTableOfContentsGetIndexOfCurrentPage(&page, &chapter));
  EXPECT_EQ(chapter, 4u);
  EXPECT_EQ(page, 0u);
}

// The location is observed by key path. The three offsets change y by a little, far to one side
// and far to the other, with x unchanged, and must not report a new location; the move to page 3
// afterwards must report exactly one.
TEST_F(ReaderViewControllerTest, VerticalScrollingNeverMovesThePage) {
  open();
  go(1, 2);
  int changes = 0;
  struct Observer : NSObject {
    int* changes;
    void observeValueForKeyPath(const std::string&, NSObject*, const NSKeyValueChangeRecord&, void*) override {
      ++*changes;
    }
  };
  auto observer = std::make_shared<Observer>();
  observer->changes = &changes;
  controller->addObserver(observer.get(), "externalLocation", 0, nullptr);
  const CGPoint offset = controller->readerView()->contentOffset();
  for (double dy : {40.0, -300.0, 5000.0}) controller->readerView()->setContentOffset({offset.x, offset.y + dy});
  EXPECT_EQ(changes, 0);
  EXPECT_EQ(controller->indexPathForCurrentPage(), indexPathForPage(2, 1));
  // Puts the offset back before the horizontal move, so that the one change counted belongs to
  // that move alone.
  controller->readerView()->setContentOffset(offset);
  go(1, 3);
  EXPECT_EQ(changes, 1) << "a horizontal move to another page is announced";
  // The observer was registered as a plain pointer and writes to a local, so it is taken off while
  // both still exist.
  controller->removeObserver(observer.get(), "externalLocation");
}

TEST_F(ReaderViewControllerTest, AReloadThatShortensAChapterKeepsTheCurrentPageInside) {
  open();
  go(1, 3);
  // A new download replaced the first chapter with a one-page one.
  TempDir dir;
  // The screen stands on page 3 of chapter 1, which now has a single page. The change of size
  // below makes the context lay out again and meet the new chapter. An old page number kept as it
  // was would lie past the end and have no progress, which is what the NaN check looks for.
  publication->chapters[1] = contentChapter(packageWithContent(
      dir, R"([{"type": "paragraph", "id": 1, "data": {"text": "A short chapter now."}}])"));
  context->setContentStyleType(LXReaderStyleContentStyleTypeSmall);
  ASSERT_TRUE(settle());
  const std::optional<NSIndexPath> now = controller->indexPathForCurrentPage();
  ASSERT_TRUE(now);
  EXPECT_LT(indexPathPage(*now), controller->readerView()->numberOfPagesInChapter(indexPathChapter(*now)));
  EXPECT_FALSE(std::isnan(controller->readerView()->progressForIndexPath(*now)));
}

// --- Pages

TEST_F(ReaderViewControllerTest, TheFooterCountsOverTheWholePublication) {
  open();
  go(1, 0);
  LXReaderContentPageView* page = contentPage(1, 0);
  ASSERT_TRUE(page);
  // Page 0 of chapter 1 comes after the beginning page, so it is the second of 1 + 4 + 2 + 2 + 1 =
  // 10. The label counts from 1, the indexes from 0.
  EXPECT_EQ(page->footerView()->pageNumberLabel()->text(), "\u2012 2 / 10 \u2012");
  EXPECT_EQ(page->headerView()->headerText(), context->textOfHeaderForPageAtIndex(0, 1));
}

TEST_F(ReaderViewControllerTest, PlaceholderChaptersGetTheirPages) {
  open();
  // Goes to the chapter's first page and gives its kind, or nothing if the view there is not a
  // placeholder. The comparison with a kind then fails without a null pointer being followed.
  auto kindAt = [&](uint64_t chapter) {
    go(chapter, 0);
    auto* view = dynamic_cast<LXReaderStandInPlaceholderPageView*>(
        controller->readerView()->viewForPageAtIndexPath(indexPathForPage(0, chapter)));
    return view ? std::optional(view->kind()) : std::nullopt;
  };
  EXPECT_EQ(kindAt(0), LXReaderPlaceholderPageKind::PublicationBeginning);
  EXPECT_EQ(kindAt(4), LXReaderPlaceholderPageKind::PublicationEnding);
  // The last call of kindAt left the reader on chapter 4, so its page still has a view here.
  auto* ending = dynamic_cast<LXReaderStandInPlaceholderPageView*>(
      controller->readerView()->viewForPageAtIndexPath(indexPathForPage(0, 4)));
  ASSERT_TRUE(ending);
  EXPECT_EQ(ending->viewController().get(), static_cast<LXReaderContextProvider*>(controller.get()));
}

TEST_F(ReaderViewControllerTest, PlaceholdersThatWouldStopTheProgramShowTheCorruptedPage) {
  struct Case {
    const char* what;
    bool composite;
    std::optional<uint64_t> publicationStatus;
    Ref<LXReaderQorChapter> chapter;
    LXReaderPlaceholderPageKind expected;
  };
  // A composite publication goes by the status of the chapter: all ones means not purchased, 0
  // means that the chapter is owned and its package is what is missing. Any other publication goes
  // by its own status. The third and fourth rows show this with the same kind of chapter, as only
  // the publication's status differs between them.
  const Case cases[] = {
      {"a serial chapter not bought", true, 0, std::make_shared<SerialPlaceholderChapter>(kAllOnes),
       LXReaderPlaceholderPageKind::NotPurchased},
      {"a serial chapter owned but without its package", true, 0, std::make_shared<SerialPlaceholderChapter>(0),
       LXReaderPlaceholderPageKind::Corrupted},
      {"a book's chapter past its free part", false, kAllOnes, std::make_shared<SerialPlaceholderChapter>(kAllOnes),
       LXReaderPlaceholderPageKind::NotPurchased},
      {"a chapter of a book bought but without its package", false, 0,
       std::make_shared<SerialPlaceholderChapter>(kAllOnes), LXReaderPlaceholderPageKind::Corrupted},
      {"an ending page of a publication bought elsewhere", false, 2,
       LXReaderQorChapter::publicationEndingPlaceholderChapter(), LXReaderPlaceholderPageKind::Corrupted},
      {"an ending page of a publication not bought", false, kAllOnes,
       LXReaderQorChapter::publicationEndingPlaceholderChapter(), LXReaderPlaceholderPageKind::PublicationEnding},
      {"a gift message", false, 0, LXReaderQorChapter::giftMessagePlaceholderChapter(),
       LXReaderPlaceholderPageKind::GiftMessage},
  };
  for (const Case& c : cases) {
    publication->composite = c.composite;
    publication->purchasable = c.publicationStatus;
    publication->chapters.back() = c.chapter;
    // The context has already worked with the previous row's last chapter; purging makes it start
    // over with the one just put in.
    context->purge();
    // A screen of its own for each row, without a window. Its view is loaded by hand, and the page
    // is asked for directly through the method that the paging view would call.
    Ref<CountingController> screen = std::make_shared<CountingController>();
    screen->loadViewIfNeeded();
    screen->setContext(context);
    ASSERT_TRUE(pumpMainUntil([&] {
      clock.advance(0.05);
      return !screen->loadingView() && screen->canSavePersistentExternalLocation();
    }, 60));
    Ref<LXReaderPageView> page = screen->viewForPageAtIndexPath(*screen->readerView(), indexPathForPage(0, 4));
    auto* standIn = dynamic_cast<LXReaderStandInPlaceholderPageView*>(page.get());
    ASSERT_TRUE(standIn) << c.what;
    EXPECT_EQ(standIn->kind(), c.expected) << c.what;
  }
}

TEST_F(ReaderViewControllerTest, ARegisteredEndingPageIsBoundAndAskedToReload) {
  struct Recorded {
    int made = 0, bound = 0, subscription = 0, rating = 0;
    uint64_t style = 99;
  };
  // Shared and captured by value, so the functions registered below can still count if they are
  // called after this scope has ended.
  auto recorded = std::make_shared<Recorded>();
  LXReaderPlaceholderPageClass ending;
  ending.make = [recorded] {
    ++recorded->made;
    return std::make_shared<LXReaderPageView>(std::string());
  };
  ending.bind = [recorded, this](LXReaderPageView&, uint64_t style, const Ref<LXReaderQorChapter>& chapter,
                                 const Ref<LXReaderContextProvider>& provider) {
    ++recorded->bound;
    recorded->style = style;
    EXPECT_TRUE(LXReaderQorChapterIsEqual(chapter.get(), LXReaderQorChapter::publicationEndingPlaceholderChapter().get()));
    EXPECT_EQ(provider->context(), context);
  };
  ending.reloadSubscriptionStatus = [recorded](LXReaderPageView&) { ++recorded->subscription; };
  ending.reloadUserRating = [recorded](LXReaderPageView&) { ++recorded->rating; };
  LXReaderScreenNeighbours::registerPlaceholderPageClass(LXReaderPlaceholderPageKind::PublicationEnding, ending);
  // Chosen before the screen opens, so the very first binding has to carry style 1. The recorded
  // style starts at 99, which would remain if the page were never bound.
  context->setThemeStyleType(LXReaderStyleThemeStyleTypeDark);
  open();
  go(4, 0);
  // At least one, and not exactly one, since the paging view may make or bind a page more often
  // than it is shown.
  EXPECT_GE(recorded->made, 1);
  EXPECT_GE(recorded->bound, 1);
  EXPECT_EQ(recorded->style, 1u);
  controller->reloadSubscriptionStatus();
  controller->reloadUserRating();
  EXPECT_EQ(recorded->subscription, 1);
  EXPECT_EQ(recorded->rating, 1);
  // The bind function captures the fixture, so it is taken out of the registry before the fixture
  // goes away.
  LXReaderScreenNeighbours::reset();
}

// An empty answer must count as an answer. If the cache took it for "not asked yet", each redraw
// would ask the app again; the count staying at 1 after a redraw shows that it does not.
TEST_F(ReaderViewControllerTest, AnEmptyUnderlineListIsCachedUntilReloadUnderlines) {
  open();
  go(1, 1);
  LXReaderContentPageView* page = renderedPage(1, 1);
  ASSERT_TRUE(page);
  const LXReaderExternalLocation l = locationOf(1, 1);
  // The lock is needed because pages ask from the rendering queue. Only requests for this page's
  // location are counted, as its neighbours are rendered too and ask for theirs.
  auto asked = [&] {
    std::lock_guard lock(dataSource->mutex);
    return std::count(dataSource->underlinesAsked.begin(), dataSource->underlinesAsked.end(), l);
  };
  EXPECT_EQ(asked(), 1);
  EXPECT_EQ(controller->numberOfUnderlineSelectionsInReaderContentPageView(*page), 0u);
  page->redisplayTextSelections();
  pumpMainUntilIdle();
  EXPECT_EQ(asked(), 1);
  // The store now has an underline over the page's first paragraph.
  {
    std::lock_guard lock(dataSource->mutex);
    dataSource->underlines = {LXReaderExternalLocation{1, l.blockID, 0, l.blockID, 20}};
  }
  controller->reloadUnderlines();
  pumpMainUntilIdle();
  EXPECT_EQ(asked(), 2);
  EXPECT_EQ(controller->numberOfUnderlineSelectionsInReaderContentPageView(*page), 1u);
  std::optional<LXReaderSelectionRects> outlines = controller->selectionRectsForContentPageView(*page);
  ASSERT_TRUE(outlines);
  EXPECT_EQ(outlines->size(), 1u);
}

TEST_F(ReaderViewControllerTest, UnderlineOutlines) {
  struct Case {
    const char* what;
    std::vector<CGRect> rects;
    std::vector<CGPoint> points;
  };
  // The outline goes along the left edges from the first rectangle to the last and comes back
  // along the right edges. Two lines are joined halfway across the gap between them: from 91 to
  // 100 the half is 4.5, rounded to 5, so both steps lie at 91 + 5 = 96. A single rectangle has no
  // step and gives its four corners.
  const Case cases[] = {
      {"one line is its rectangle",
       {{{10, 100}, {50, 20}}},
       {{10, 120}, {10, 100}, {60, 100}, {60, 120}}},
      {"two lines step midway between them, on whole points",
       {{{30, 100}, {70, 20}}, {{10, 71}, {40, 20}}},
       // gap from 91 to 100: half is 4.5, rounded away from zero to 5
       {{30, 120}, {30, 100}, {30, 96}, {10, 96}, {10, 71}, {50, 71}, {50, 91}, {50, 96}, {100, 96}, {100, 120}}},
  };
  for (const Case& c : cases) {
    const CGPath path = LXReaderViewController::underlineOutlineForRects(c.rects);
    std::vector<CGPoint> points;
    bool closed = false;
    // A move or a line has its end point at points[0]; closing the path has no point of its own
    // and is noted separately.
    for (const CGPathElement& element : path.elements()) {
      if (element.type == CGPathElementType::CloseSubpath) closed = true;
      else points.push_back(element.points[0]);
    }
    EXPECT_TRUE(closed) << c.what;
    ASSERT_EQ(points.size(), c.points.size()) << c.what;
    for (size_t i = 0; i < points.size(); ++i) {
      EXPECT_DOUBLE_EQ(points[i].x, c.points[i].x) << c.what << " point " << i;
      EXPECT_DOUBLE_EQ(points[i].y, c.points[i].y) << c.what << " point " << i;
    }
  }
}

// The badge belongs to the paragraph in which an annotation ends. "a" and "b" end at different
// characters of one paragraph and so share an index. "elsewhere" starts on this page but ends in a
// block that is not there, so it gets no badge and is left out of the list.
TEST_F(ReaderViewControllerTest, TwoAnnotationsEndingInOneParagraphShareABadge) {
  open();
  go(1, 1);
  const LXReaderExternalLocation l = locationOf(1, 1);
  LXReaderContentPageView* page = renderedPage(1, 1);
  ASSERT_TRUE(page);
  {
    std::lock_guard lock(dataSource->mutex);
    dataSource->annotations = {
        LXReaderAnnotation::initWithAnnotationIdentifier("a", {1, l.blockID, 0, l.blockID, 5}),
        LXReaderAnnotation::initWithAnnotationIdentifier("b", {1, l.blockID, 2, l.blockID, 9}),
        LXReaderAnnotation::initWithAnnotationIdentifier("elsewhere", {1, l.blockID, 0, 987654, 1}),
    };
  }
  controller->reloadAnnotations();
  drainRendering();
  const std::vector<Ref<LXReaderAnnotation>> shown = controller->annotationsInReaderContentPageView(*page);
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0]->annotationIdentifier(), "a");
  EXPECT_NE(shown[0]->effectiveMnemonicIndex(), kAllOnes);
  EXPECT_EQ(shown[0]->effectiveMnemonicIndex(), shown[1]->effectiveMnemonicIndex());
}

// --- Updates alert

TEST_F(ReaderViewControllerTest, TheUpdatesAlertWaitsForTheControlCenterAndStaysAwayOnceDismissed) {
  open();
  auto request = std::make_shared<LXReaderPublicationCheckingForUpdatesRequest>(context);
  // With the control center open, the answer about an update still creates the alert but keeps it
  // out of sight. Closing the control center is what shows it, so the test checks existence and
  // visibility apart.
  controller->setShowsControlCenter(true);
  controller->readerRequestDidCheckForUpdates(*request, true);
  ASSERT_TRUE(controller->updatesAlertController());
  EXPECT_FALSE(controller->updatesAlertController()->isVisible());
  EXPECT_EQ(controller->updatesAlertController()->style(), LXReaderAlertControllerStyleGreen);
  controller->setShowsControlCenter(false);
  run(0.5);
  ASSERT_TRUE(controller->updatesAlertController());
  EXPECT_TRUE(controller->updatesAlertController()->isVisible());
  // The reader closes it: not again for this context.
  controller->readerAlertControllerDidDismiss(*controller->updatesAlertController());
  EXPECT_FALSE(controller->updatesAlertController());
  // The same answer a second time. The dismissal is remembered, so no new alert is made, although
  // an update is still reported.
  controller->readerRequestDidCheckForUpdates(*request, true);
  EXPECT_FALSE(controller->updatesAlertController());
}

TEST_F(ReaderViewControllerTest, TappingTheUpdatesAlertDownloadsForAnUpdate) {
  open();
  auto request = std::make_shared<LXReaderPublicationCheckingForUpdatesRequest>(context);
  controller->readerRequestDidCheckForUpdates(*request, true);
  ASSERT_TRUE(controller->updatesAlertController());
  // The delegate has to hand back a progress, since that is what the loading view then follows.
  // The reason passed on separates this download from a first one or a second attempt.
  delegate->startedDownload = NSProgress::discreteProgressWithTotalUnitCount(5);
  controller->readerAlertControllerDidClick(*controller->updatesAlertController());
  EXPECT_EQ(delegate->downloadReasons, std::vector<uint64_t>{LXReaderDownloadReasonUpdate});
  EXPECT_TRUE(controller->loadingView());
  run(1);
  EXPECT_FALSE(controller->updatesAlertController());
}

// --- Control center

TEST_F(ReaderViewControllerTest, AWildTapShowsTheControlCenterAndHidesItAfterAFadeOfThreeTenthsOfASecond) {
  open();
  go(1, 1);
  const Ref<LXReaderControlCenterInterface>& center = controller->readerControlCenter();
  LXReaderContentPageView* page = contentPage(1, 1);
  ASSERT_TRUE(page);
  // The point is about the middle of a screen of 375 by 667 points, away from the side strips.
  controller->didRecognizeWildTapAtPoint(*controller->readerView(), {187, 333});
  EXPECT_TRUE(controller->showsControlCenter());
  EXPECT_FALSE(center->isHidden());
  run(0.35);
  EXPECT_DOUBLE_EQ(center->alpha(), 1.0);
  EXPECT_DOUBLE_EQ(page->headerView()->alpha(), 0.0);
  EXPECT_FALSE(controller->prefersStatusBarHidden());
  controller->didRecognizeWildTapAtPoint(*controller->readerView(), {187, 333});
  EXPECT_FALSE(controller->showsControlCenter());
  run(0.27);
  EXPECT_FALSE(center->isHidden());
  run(0.08);
  EXPECT_TRUE(center->isHidden());
  EXPECT_DOUBLE_EQ(page->headerView()->alpha(), 1.0);
  EXPECT_TRUE(controller->prefersStatusBarHidden());
}

// The second call arrives while the first fade is running and the third after it has ended,
// without animation; neither may announce the control center again. The status bar changes at the
// start of a fade and not at its end, so it is checked before the clock moves.
TEST_F(ReaderViewControllerTest, ShowingTheControlCenterTwiceAsksItToAppearOnceAndTheStatusBarFollowsIt) {
  open();
  go(1, 1);
  EXPECT_TRUE(controller->prefersStatusBarHidden());
  controller->setShowsControlCenter(true, true);
  controller->setShowsControlCenter(true, true);
  run(0.35);
  controller->setShowsControlCenter(true, false);
  EXPECT_EQ(controller->controlCenterWillAppearCount, 1);
  EXPECT_FALSE(controller->prefersStatusBarHidden());
  controller->setShowsControlCenter(false, true);
  EXPECT_TRUE(controller->prefersStatusBarHidden()) << "hidden as soon as the control center starts to go";
  run(0.35);
  EXPECT_TRUE(controller->prefersStatusBarHidden());
  controller->setShowsControlCenter(true, false);
  EXPECT_EQ(controller->controlCenterWillAppearCount, 2);
  EXPECT_FALSE(controller->prefersStatusBarHidden());
}

TEST_F(ReaderViewControllerTest, TheContentsButtonPresentsTheRegisteredTableAnsweredByTheScreen) {
  LXReaderTableOfContentsAnswers answers;
  Ref<UIViewController> table;
  // The factory keeps the screen's answers and the view controller in locals of this test,
  // captured by reference. That is why the registry is reset in the last line.
  LXReaderScreenNeighbours::registerTableOfContentsClass(
      [&](const Ref<LXReaderContext>& given, LXReaderTableOfContentsAnswers a) -> Ref<UIViewController> {
        EXPECT_EQ(given, context);
        answers = std::move(a);
        return table = std::make_shared<UIViewController>();
      });
  controller->loadViewIfNeeded();
  {
    ReaderLogCapture log;
    // Without a context there is nothing to list: the screen logs a message and does not call the
    // factory. The block around it ends the log capture before the screen is opened.
    controller->controlCenterDidClickTableOfContentsButton(*controller->readerControlCenter());
    EXPECT_TRUE(log.contains("In \"controlCenterDidClickTableOfContentsButton:\", reader context is nil."));
    EXPECT_FALSE(table);
  }
  open();
  go(2, 1);
  controller->controlCenterDidClickTableOfContentsButton(*controller->readerControlCenter());
  run(0.5);
  ASSERT_TRUE(table);
  EXPECT_EQ(controller->presentedViewController(), table);
  uint64_t page = 9, chapter = 9;
  ASSERT_TRUE(answers.currentPage(&page, &chapter));
  EXPECT_EQ(chapter, 2u);
  EXPECT_EQ(page, 1u);
  // Chapter 3 starts at page 1 + 4 + 2 = 7 of the publication, so its second page is number 8,
  // counted from 0.
  EXPECT_EQ(answers.pageNumber(locationOf(3, 1)), 8u);
  EXPECT_TRUE(answers.select(locationOf(3, 1)));
  EXPECT_EQ(controller->readerView()->indexPathForCurrentPage(), indexPathForPage(1, 3));
  controller->dismissViewControllerAnimated(false);
  run(0.5);
  LXReaderScreenNeighbours::reset();
}

// --- Control center answers

Ref<LXReaderQorTableOfContentsItem> entry(uint64_t chapter, uint64_t blockID, const char* title) {
  Ref<LXReaderQorTableOfContentsItem> item = LXReaderQorTableOfContentsItem::init();
  item->setChapterIndex(chapter);
  item->setBlockID(blockID);
  item->setTitle(title);
  return item;
}

// A stand-in whose knob may have moved by table-of-contents entry.
class EntryControlCenter : public LXReaderStandInControlCenter {
 public:
  using LXReaderStandInControlCenter::LXReaderStandInControlCenter;
  // All ones says that the knob was not moved by entry, so the screen goes by the page under it. A
  // test sets an index to get the other path.
  uint64_t entry = kAllOnes;
  uint64_t indexForCurrentChapter() const override { return entry; }
};

// Adds a control center that can report an entry, and a table of contents with good and bad
// entries. The registration has to come after the base SetUp, which resets the registry, and
// before a test loads the controller's view, which makes the control center.
class ReaderControlCenterAnswersTest : public ReaderViewControllerTest {
 protected:
  void SetUp() override {
    ReaderViewControllerTest::SetUp();
    LXReaderScreenNeighbours::registerControlCenterClass(
        [](CGRect frame) -> Ref<LXReaderControlCenterInterface> { return std::make_shared<EntryControlCenter>(frame); });
    // By index, 0 to 2 lead to the text chapters, 3 to the ending page, 4 to a block that does not
    // exist and 5 to a chapter that does not exist. The tests below name entries by these numbers.
    publication->items = {entry(1, 0, "One"), entry(2, 0, "Two"), entry(3, 0, "Three"), entry(4, 0, "The End"),
                          entry(3, 987654, "Lost"), entry(kAllOnes, 0, "Elsewhere")};
  }
  void TearDown() override {
    // The controller goes first, then the registrations it may still have used.
    ReaderViewControllerTest::TearDown();
    LXReaderScreenNeighbours::reset();
  }
  EntryControlCenter& center() { return dynamic_cast<EntryControlCenter&>(*controller->readerControlCenter()); }
  float progressOf(uint64_t chapter, uint64_t page) {
    return controller->readerView()->progressForIndexPath(indexPathForPage(page, chapter));
  }
};

// The knob covers the entries before the first one that cannot be reached. Those are 3, 4 and 5,
// so the number is 3. In a composite publication the same entries count as they stand, which gives
// 6. The pages are not affected and number 10 in both.
TEST_F(ReaderControlCenterAnswersTest, EntriesBeforeTheFirstUnreachableOneSlide) {
  open();
  ReaderLogCapture log;
  LXReaderControlCenterInterface& c = center();
  EXPECT_EQ(controller->numberOfProgressSlidablePagesInControlCenter(c), 10u);
  // The ending placeholder, an unknown block and a missing chapter cannot be reached.
  EXPECT_EQ(controller->indexesOfUnavailableChaptersInControlCenter(c), (std::set<uint64_t>{3, 4, 5}));
  EXPECT_EQ(controller->numberOfProgressSlidableChaptersInControlCenter(c), 3u);
  EXPECT_TRUE(log.contains("Unrecognized table-of-contents item \"Lost\"."));
  // A composite publication slides over every entry.
  publication->composite = true;
  EXPECT_EQ(controller->numberOfProgressSlidableChaptersInControlCenter(c), 6u);
}

TEST_F(ReaderControlCenterAnswersTest, TitlesAndStartsOfEntries) {
  open();
  ReaderLogCapture log;
  LXReaderControlCenterInterface& c = center();
  // An unreachable entry still has its title, but its start is made up: 0 for a block that is not
  // found and 1 for a chapter that does not exist. All ones asks for no entry and gets the title
  // of the publication. The ending page has a real position, even though the knob cannot slide to
  // it.
  const struct {
    uint64_t index;
    const char* title;
    float progress;
  } rows[] = {
      {0, "One", progressOf(1, 0)},      {1, "Two", progressOf(2, 0)},
      {2, "Three", progressOf(3, 0)},    {3, "The End", progressOf(4, 0)},
      {4, "Lost", 0},                    {5, "Elsewhere", 1},
      {kAllOnes, "The Sample", 0},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(controller->controlCenterTitleForProgressSlidableChapterAtIndex(c, row.index), row.title) << row.index;
    EXPECT_FLOAT_EQ(controller->controlCenterProgressForProgressSlidableChapterAtIndex(c, row.index), row.progress)
        << row.index;
  }
}

TEST_F(ReaderControlCenterAnswersTest, NaNAsksAboutThePageOnScreen) {
  open();
  go(2, 1);
  LXReaderControlCenterInterface& c = center();
  // NaN stands for "no position given" and makes the screen use its current page. Here that is
  // page 1 of chapter 2, number 1 + 4 + 1 = 6, under entry 1. With a real progress the page on
  // screen plays no part: page 2 of chapter 1 is number 3 and belongs to entry 0.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(controller->controlCenterIndexOfProgressSlidablePageForPageWithProgress(c, nan), 6u);
  EXPECT_EQ(controller->controlCenterIndexOfProgressSlidableChapterForPageWithProgress(c, nan), 1u);
  EXPECT_EQ(controller->controlCenterTitleForPageWithProgress(c, nan), "Two");
  EXPECT_EQ(controller->controlCenterIndexOfProgressSlidablePageForPageWithProgress(c, progressOf(1, 2)), 3u);
  EXPECT_EQ(controller->controlCenterIndexOfProgressSlidableChapterForPageWithProgress(c, progressOf(3, 1)), 2u);
  EXPECT_EQ(controller->controlCenterTitleForPageWithProgress(c, progressOf(1, 2)), "One");
}

TEST_F(ReaderControlCenterAnswersTest, AReleasedKnobGoesByEntryOrByPageAndStaysPut) {
  open();
  controller->setShowsControlCenter(true);
  EntryControlCenter& c = center();
  // By page: the page under the knob, without moving the knob back to the page's own progress.
  const float between = (progressOf(1, 2) + progressOf(1, 3)) / 2;
  c.setProgress(between);
  controller->controlCenterDidEndDraggingProgressBarKnob(c);
  window->layoutIfNeeded();
  pumpMainUntilIdle();
  EXPECT_EQ(controller->readerView()->indexPathForCurrentPage(),
            *controller->readerView()->indexPathForProgress(between));
  EXPECT_FLOAT_EQ(c.progress(), between);
  // By entry: the entry's first page, whatever the knob says.
  c.entry = 2;
  controller->controlCenterDidEndDraggingProgressBarKnob(c);
  EXPECT_EQ(controller->readerView()->indexPathForCurrentPage(), indexPathForPage(0, 3));
  // An unreachable entry falls back to the knob's page.
  ReaderLogCapture log;
  c.entry = 4;
  c.setProgress(progressOf(2, 1));
  controller->controlCenterDidEndDraggingProgressBarKnob(c);
  EXPECT_EQ(controller->readerView()->indexPathForCurrentPage(), indexPathForPage(1, 2));
  EXPECT_TRUE(log.contains("Unrecognized table-of-contents item \"Lost\"."));
}

}  // namespace

namespace {

// Stands outside the fixture and so builds its own clock and window, and cleans up after itself.
// It checks that a chapter of about a megabyte can be counted, opened and rendered at its far end.
TEST(ReaderViewControllerLongChapterTest, AOneMegabyteChapterOpensAndItsLastPageRenders) {
  ScopedManualClock clock;
  TempDir dir;
  std::string document = "[";
  const std::string sentence = "The boats came in before dawn, heavy with the night's catch, and the gulls followed. ";
  size_t size = 0;
  // A sentence has 85 characters, so a paragraph has 510 of text and about 566 bytes with its
  // JSON. The loop therefore makes some 1,850 paragraphs and ends with the first that brings the
  // size to 1 << 20 or more. The comma goes in front of each paragraph but the first, which keeps
  // the list valid.
  for (int id = 1; size < (1u << 20); ++id) {
    std::string text;
    for (int i = 0; i < 6; ++i) text += sentence;
    const std::string paragraph = std::string(id > 1 ? "," : "") + R"({"type": "paragraph", "id": )" +
                                  std::to_string(id) + R"(, "data": {"text": ")" + text + R"("}})";
    size += paragraph.size();
    document += paragraph;
  }
  document += "]";
  auto publication = std::make_shared<SamplePublication>();
  publication->chapters.push_back(contentChapter(packageWithContent(dir, document)));
  Ref<LXReaderContext> context = LXReaderContext::contextWithPublication(publication);
  Ref<LXReaderViewController> controller = LXReaderViewController::create();
  Ref<UIWindow> window = UIWindow::create(UIScreen::mainScreen()->bounds());
  window->makeKeyAndVisible();
  controller->setContext(context);
  window->setRootViewController(controller);
  ASSERT_TRUE(pumpMainUntil(
      [&] {
        clock.advance(0.05);
        return !controller->loadingView() && controller->canSavePersistentExternalLocation();
      },
      600));
  const uint64_t pages = controller->readerView()->numberOfPagesInChapter(0);
  ASSERT_GT(pages, 100u);
  controller->readerView()->scrollToPageAtIndexPath(indexPathForPage(pages - 1, 0), false);
  window->layoutIfNeeded();
  auto* last = dynamic_cast<LXReaderContentPageView*>(
      controller->readerView()->viewForPageAtIndexPath(indexPathForPage(pages - 1, 0)));
  ASSERT_TRUE(last);
  ASSERT_TRUE(pumpMainUntil([&] { return last->page() != nullptr; }, 120));
  EXPECT_EQ(controller->externalLocation().chapterIndex, 0u);
  // The last page of the only chapter is the end of the publication, so its progress is exactly 1.
  EXPECT_FLOAT_EQ(controller->readerView()->progressForIndexPath(indexPathForPage(pages - 1, 0)), 1.0f);
  // The same order as in the fixture's TearDown: render jobs first, then the window's hold on the
  // controller, then the controller, and last what the release queued.
  drainRendering();
  window->setRootViewController(nullptr);
  controller.reset();
  pumpMainUntilIdle();
}

// --- Settings panel

// A stand-in panel that notes when its buttons change, with the context's
// content style at that moment.
class RecordingSettingsView : public LXReaderStandInSettingsView {
 public:
  using LXReaderStandInSettingsView::LXReaderStandInSettingsView;
  // Set by the fixture so that the panel can read the context at the moment its buttons change.
  // Without it the record holds all ones.
  std::function<uint64_t()> contentStyle;
  std::vector<std::pair<bool, uint64_t>> enablings;
  void setButtonsEnabled(bool enabled) override {
    // Noted before the base class acts. The pair tells in which order the buttons and the context
    // changed, which the final state could not show.
    enablings.emplace_back(enabled, contentStyle ? contentStyle() : kAllOnes);
    LXReaderStandInSettingsView::setButtonsEnabled(enabled);
  }
};

// Registers a panel that records what happens to it and keeps each one made. The number of panels
// shows whether the screen reused one or built another, and the strong references let a test read
// a panel after the screen has dropped it.
class ReaderSettingsPanelTest : public ReaderViewControllerTest {
 protected:
  void SetUp() override {
    ReaderViewControllerTest::SetUp();
    LXReaderScreenNeighbours::registerSettingsViewClass(
        [this](CGRect frame) -> Ref<LXReaderSettingsViewInterface> {
          auto panel = std::make_shared<RecordingSettingsView>(frame);
          panel->contentStyle = [this] { return static_cast<uint64_t>(context->contentStyleType()); };
          made.push_back(panel);
          return panel;
        },
        [](bool allowsStyleSelection) { return allowsStyleSelection ? 303.0 : 331.0; });
    // Brightness belongs to the screen object shared by the tests, so it is read here and written
    // back in TearDown after the controller has gone.
    brightness = UIScreen::mainScreen()->brightness();
  }
  void TearDown() override {
    ReaderViewControllerTest::TearDown();
    UIScreen::mainScreen()->setBrightness(brightness);
    LXReaderScreenNeighbours::reset();
  }
  // The window again, on the current profile's screen.
  void remakeWindow() {
    // A window takes the size of the screen at the time it is made, so a change of device profile
    // needs a new one.
    window = UIWindow::create(UIScreen::mainScreen()->bounds());
    window->makeKeyAndVisible();
  }
  RecordingSettingsView* panel() { return dynamic_cast<RecordingSettingsView*>(controller->readerSettingsView().get()); }

  std::vector<Ref<RecordingSettingsView>> made;
  double brightness = 0.5;
};

// The panel sits at the bottom over the full width, so its top is the height of the screen minus
// its own: 667 - 303 = 364, 667 - 331 = 336 and 736 - 303 = 433. A publication with a theme of its
// own offers no choice of theme, which is what makes the second row taller.
TEST_F(ReaderSettingsPanelTest, OnAPhoneTheButtonSlidesThePanelUpOverTheWidthAndTheControlCenterGoes) {
  struct Case {
    const char* device;
    bool ownTheme;
    CGRect frame;
  } cases[] = {
      {"iphone-4.7", false, {{0, 364}, {375, 303}}},
      {"iphone-4.7", true, {{0, 336}, {375, 331}}},
      {"iphone-5.5", false, {{0, 433}, {414, 303}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.device) + (c.ownTheme ? ", own theme" : ""));
    // The profile must be in force before the window is made, and it ends with the pass of the
    // loop. The context is made again too, after the publication's theme was set.
    ScopedDeviceProfile profile(c.device);
    remakeWindow();
    publication->specificTheme = c.ownTheme ? std::optional<uint64_t>(0) : std::nullopt;
    context = LXReaderContext::contextWithPublication(publication);
    controller = std::make_shared<CountingController>();
    open();
    controller->setShowsControlCenter(true, true);
    run(0.35);
    controller->controlCenterDidClickSettingsButton(*controller->readerControlCenter());
    ASSERT_TRUE(panel());
    EXPECT_TRUE(controller->showsSettingsView());
    EXPECT_FALSE(controller->showsControlCenter());
    EXPECT_EQ(panel()->superview(), controller->view());
    EXPECT_EQ(panel()->allowsStyleSelection(), !c.ownTheme);
    run(0.35);
    EXPECT_EQ(panel()->frame(), c.frame);
    EXPECT_DOUBLE_EQ(panel()->alpha(), 1.0);
    EXPECT_TRUE(controller->readerControlCenter()->isHidden());
    // Pressing the button again changes nothing.
    const size_t panels = made.size();
    controller->setShowsSettingsView(true, true);
    EXPECT_EQ(made.size(), panels);
    // Finishes with this row's screen while its profile still holds, so that the next row can
    // replace the window and the controller without render jobs left over.
    drainRendering();
    window->setRootViewController(nullptr);
    pumpMainUntilIdle();
  }
}

TEST_F(ReaderSettingsPanelTest, AWildTapOnThePanelHidesOnlyThePanelAndItGoesAfterTheSlide) {
  open();
  controller->setShowsSettingsView(true, true);
  run(0.35);
  ASSERT_TRUE(panel());
  // The tap reaches the screen through the panel and is used up by closing it. Passed on as an
  // ordinary tap, it would have opened the control center, which is checked again after the slide.
  controller->settingsViewDidRecognizeWildTapAtPoint(*panel(), {10, 10}, controller->view().get());
  EXPECT_FALSE(controller->showsSettingsView());
  EXPECT_FALSE(controller->showsControlCenter());
  // 0.2 seconds lie within the slide of 0.3, and 0.2 + 0.15 = 0.35 lie beyond it. The screen lets
  // go of the panel at the end of the slide and not when it is told to hide it.
  run(0.2);
  EXPECT_TRUE(panel()) << "the panel stays while it slides down";
  run(0.15);
  EXPECT_FALSE(controller->readerSettingsView());
  EXPECT_FALSE(controller->showsControlCenter());
  EXPECT_EQ(made.size(), 1u);
}

TEST_F(ReaderSettingsPanelTest, ASecondShowWhileThePanelSlidesDownBringsTheSamePanelBack) {
  open();
  controller->setShowsSettingsView(true, true);
  run(0.35);
  controller->setShowsSettingsView(false, true);
  // The slide down is a third of the way along when the panel is called back. The half second that
  // follows goes past the point where the first slide would have ended, so a leftover completion
  // that removes the panel would be caught.
  run(0.1);
  controller->setShowsSettingsView(true, true);
  run(0.5);
  ASSERT_TRUE(panel());
  EXPECT_EQ(made.size(), 1u);
  EXPECT_TRUE(controller->showsSettingsView());
  EXPECT_EQ(panel()->frame(), (CGRect{{0, 364}, {375, 303}}));
}

TEST_F(ReaderSettingsPanelTest, ThePanelStartsFromTheContextAndTheScreenAndBrightnessGoesBothWays) {
  context->setContentStyleType(LXReaderStyleContentStyleTypeLarge);
  UIScreen::mainScreen()->setBrightness(0.25);
  open();
  controller->setShowsSettingsView(true, false);
  ASSERT_TRUE(panel());
  EXPECT_EQ(panel()->style(), 0u);
  EXPECT_EQ(panel()->fontSize(), static_cast<uint64_t>(LXReaderStyleContentStyleTypeLarge));
  EXPECT_FLOAT_EQ(panel()->brightness(), 0.25f);
  UIScreen::mainScreen()->setBrightness(0.75);
  EXPECT_FLOAT_EQ(panel()->brightness(), 0.75f);
  panel()->setBrightness(0.4f);
  controller->settingsViewDidDragBrightnessKnob(*panel());
  EXPECT_NEAR(UIScreen::mainScreen()->brightness(), 0.4, 1e-6);
}

TEST_F(ReaderSettingsPanelTest, ADarkThemeChosenOnThePanelRedrawsTheVisiblePagesAndRecoloursThePanel) {
  open();
  go(1, 1);
  LXReaderContentPageView* page = renderedPage(1, 1);
  ASSERT_TRUE(page);
  controller->setShowsSettingsView(true, false);
  ASSERT_TRUE(panel());
  const Ref<VXPage> before = page->page();
  panel()->setStyle(1);
  controller->settingsViewDidChangeStyle(*panel());
  EXPECT_EQ(context->themeStyleType(), LXReaderStyleThemeStyleTypeDark);
  EXPECT_EQ(controller->displayHooks, 1);
  Ref<UIColor> dark = LXReaderStylePresets::sharedPresets().themeStyleWithType(1)->backgroundColor;
  EXPECT_TRUE(page->backgroundColor()->isEqual(*dark));
  EXPECT_EQ(page->headerView()->style(), 1u);
  ASSERT_TRUE(pumpMainUntil([&] { return page->page() != nullptr; }, 60));
  drainRendering();
  // The second number is the content style, medium both times because only the theme changed. The
  // buttons go off for the redraw and come on again once the pages are drawn.
  EXPECT_EQ(panel()->enablings, (std::vector<std::pair<bool, uint64_t>>{{false, 1}, {true, 1}}));
  EXPECT_TRUE(panel()->areButtonsEnabled());
  // The same theme again changes nothing and leaves the buttons alone.
  controller->settingsViewDidChangeStyle(*panel());
  // Neither another hook nor another pair of button changes: the screen compares the chosen theme
  // with the current one before it does anything.
  EXPECT_EQ(controller->displayHooks, 1);
  EXPECT_EQ(panel()->enablings.size(), 2u);
}

// The mean brightness (0-255) of the drawn pixels of a page's picture.
double meanBrightness(LXReaderContentPageView& page) {
  Ref<CGImage> image = page.renderingLayer().backingLayer()->contents();
  // -1 lies outside the range of a brightness and marks a page without a picture, or one without a
  // single opaque pixel.
  if (!image) return -1;
  double sum = 0;
  size_t count = 0;
  for (uint32_t pixel : image->pixels()) {
    const uint32_t alpha = pixel >> 24;
    // Counts only pixels that are fully opaque. The empty background and the soft edges of the
    // letters have a lower alpha and would pull the mean away from the colour of the text.
    if (alpha < 255) continue;
    sum += (((pixel >> 16) & 0xff) + ((pixel >> 8) & 0xff) + (pixel & 0xff)) / 3.0;
    ++count;
  }
  return count ? sum / count : -1;
}

TEST_F(ReaderSettingsPanelTest, ADarkThemeRedrawsThePagesTextInTheDarkThemesColours) {
  open();
  go(1, 1);
  LXReaderContentPageView* page = renderedPage(1, 1);
  ASSERT_TRUE(page);
  // Measured before the change, so the test compares two pictures of the same page. The background
  // colour belongs to the view and not to this picture, which is why the text shows up as a mean
  // of its own.
  const double light = meanBrightness(*page);
  controller->setShowsSettingsView(true, false);
  ASSERT_TRUE(panel());
  panel()->setStyle(1);
  controller->settingsViewDidChangeStyle(*panel());
  // Asks for the page again and waits until it is rendered, since the change of theme has made the
  // earlier picture out of date.
  page = renderedPage(1, 1);
  ASSERT_TRUE(page);
  const double dark = meanBrightness(*page);
  // The glyphs go from dark on light (about 78) to light on dark (about 156).
  EXPECT_LT(light, 110);
  // The limits 110 and 125 lie between the two means and leave a gap, so small differences in
  // drawing do not matter, but text still drawn in the old colours fails.
  EXPECT_GT(dark, 125);
}

TEST_F(ReaderSettingsPanelTest, AFontSizeChosenOnThePanelKeepsTheButtonsOffUntilTheRelayoutAndKeepsTheFirstLine) {
  open();
  go(1, 2);
  const LXReaderExternalLocation before = controller->externalLocation();
  controller->setShowsSettingsView(true, false);
  ASSERT_EQ(made.size(), 1u);
  // Holds the panel itself rather than asking the controller for it later, so its record can be
  // read whatever the screen does with the panel during the layout.
  const Ref<RecordingSettingsView> panel = made[0];
  const uint64_t medium = static_cast<uint64_t>(LXReaderStyleContentStyleTypeMedium);
  const uint64_t extraLarge = static_cast<uint64_t>(LXReaderStyleContentStyleTypeExtraLarge);
  panel->setFontSize(extraLarge);
  controller->settingsViewDidChangeFontSize(*panel);
  ASSERT_TRUE(settle());
  // Off before the context changed, on again only once it laid out anew.
  EXPECT_EQ(panel->enablings, (std::vector<std::pair<bool, uint64_t>>{{false, medium}, {true, extraLarge}}));
  EXPECT_EQ(controller->layoutHooks, 1);
  const std::optional<NSIndexPath> now = controller->indexPathForCurrentPage();
  ASSERT_TRUE(now);
  EXPECT_EQ(indexPathPage(*now),
            context->indexOfPageForParagraphWithBlockID(before.blockID, before.relativeCharacterIndex, 1));
}

// The base class builds the window before the profile member below exists, so that window has the
// size of the default device. SetUp runs after the whole object is constructed, when the tablet
// profile is in force, and makes the window again.
class ReaderSettingsPopoverTest : public ReaderSettingsPanelTest {
 protected:
  void SetUp() override {
    ReaderSettingsPanelTest::SetUp();
    remakeWindow();
  }
  ScopedDeviceProfile profile{"ipad"};
};

TEST_F(ReaderSettingsPopoverTest, OnATabletThePanelIsAPopoverAtTheSettingsButtonAlwaysAnimated) {
  open();
  controller->setShowsControlCenter(true, false);
  controller->setShowsSettingsView(true, false);
  const Ref<UIPopoverController>& popover = controller->readerSettingsViewPopoverController();
  ASSERT_TRUE(popover);
  ASSERT_TRUE(panel());
  EXPECT_TRUE(controller->showsSettingsView());
  // The popover has a width of its own, 320 points, and takes the height of a panel with a choice
  // of theme.
  EXPECT_EQ(popover->popoverContentSize(), (CGSize{320, 303}));
  EXPECT_EQ(panel()->bounds().size, (CGSize{320, 303}));
  // The popover fades in although no animation was asked for.
  const Ref<UIView> shown = popover->popoverView();
  ASSERT_TRUE(shown);
  EXPECT_FALSE(shown->layer()->animationKeys().empty());
  run(0.5);
  // Its arrow points at the settings button, above or below it.
  const Ref<LXReaderControlCenterInterface>& center = controller->readerControlCenter();
  // The button and the popover sit in different views, so the button's frame is converted to
  // window coordinates before the two are compared.
  const CGRect button = center->convertRectToView(center->settingsButtonFrame(), nullptr);
  const CGRect frame = shown->frame();
  EXPECT_TRUE(popover->popoverArrowDirection() == UIPopoverArrowDirectionUp ||
              popover->popoverArrowDirection() == UIPopoverArrowDirectionDown);
  // The popover may lie above or below the button, and half a point is allowed for rounding. The
  // two checks after it ask that the middle of the button lies within the popover's width, where
  // the arrow can point at it.
  EXPECT_TRUE(CGRectGetMaxY(frame) <= CGRectGetMinY(button) + 0.5 || CGRectGetMinY(frame) >= CGRectGetMaxY(button) - 0.5);
  EXPECT_LE(CGRectGetMinX(frame), CGRectGetMidX(button));
  EXPECT_GE(CGRectGetMaxX(frame), CGRectGetMidX(button));
  EXPECT_TRUE(controller->showsControlCenter()) << "on a tablet the control center stays under the popover";
  // A theme change recolours the popover with the panel.
  panel()->setStyle(1);
  controller->settingsViewDidChangeStyle(*panel());
  EXPECT_TRUE(popover->backgroundColor()->isEqual(*panel()->backgroundColor()));
  EXPECT_FALSE(popover->backgroundColor()->isEqual(*UIColor::whiteColor()));
}

// There are two ways to close it. Hidden in code, the popover counts as closed at once, but its
// objects last until the next turn of the run loop. A tap outside is handled by the popover itself
// and has to lead to the same end. Unlike the phone's panel during its slide, the second showing
// builds a new panel, so two were made.
TEST_F(ReaderSettingsPopoverTest, HiddenInCodeOrByATapOutsideThePopoverAndItsPanelAreDropped) {
  open();
  controller->setShowsSettingsView(true, false);
  run(0.5);
  ASSERT_TRUE(controller->readerSettingsViewPopoverController());
  controller->setShowsSettingsView(false, false);
  EXPECT_FALSE(controller->showsSettingsView());
  EXPECT_TRUE(controller->readerSettingsView()) << "dropped on the next turn of the run loop";
  run(0.5);
  EXPECT_FALSE(controller->readerSettingsView());
  EXPECT_FALSE(controller->readerSettingsViewPopoverController());

  controller->setShowsSettingsView(true, false);
  run(0.5);
  ASSERT_TRUE(controller->readerSettingsViewPopoverController());
  UITouchDriver touches(window, clock.clock());
  // A point near the left edge and low on the tablet's screen, clear of the popover.
  touches.tap({40, 900});
  run(0.5);
  EXPECT_FALSE(controller->showsSettingsView());
  EXPECT_FALSE(controller->readerSettingsView());
  EXPECT_FALSE(controller->readerSettingsViewPopoverController());
  EXPECT_EQ(made.size(), 2u);
}

// --- What taps and drags close

// A data source with a highlighted annotation the reader may reset. Pages
// drawn off the main thread ask for it too, so it is kept under a lock, as the
// reader's own data source keeps it.
struct HighlightingDataSource : FakeDataSource {
  Ref<LXReaderAnnotation> highlightedAnnotationInReaderViewController(LXReaderViewController&) override {
    return highlighted();
  }
  // True is given only if there was something to clear, and the screen then treats the tap as
  // used. Looking and clearing happen under one lock, so another thread sees the highlight either
  // there or gone.
  bool readerViewControllerResetHighlightedAnnotation(LXReaderViewController&, bool) override {
    std::lock_guard guard(lock);
    if (!highlighted_) return false;
    highlighted_ = nullptr;
    return true;
  }
  Ref<LXReaderAnnotation> highlighted() {
    std::lock_guard guard(lock);
    return highlighted_;
  }
  void highlight(Ref<LXReaderAnnotation> annotation) {
    std::lock_guard guard(lock);
    highlighted_ = std::move(annotation);
  }

 private:
  std::mutex lock;
  Ref<LXReaderAnnotation> highlighted_;
};

// Replaces the data source set by the base fixture with one that can hold a highlight. The base
// class's own source still exists but is no longer asked.
class ReaderTapsTest : public ReaderViewControllerTest {
 protected:
  void SetUp() override {
    ReaderViewControllerTest::SetUp();
    controller->setDataSource(highlighting);
  }
  Ref<LXReaderAnnotation> annotation() {
    return LXReaderAnnotation::initWithAnnotationIdentifier("note", LXReaderExternalLocation{1, 0, 0, 0, 0});
  }
  Ref<HighlightingDataSource> highlighting = std::make_shared<HighlightingDataSource>();
};

// One wild tap undoes one thing: the highlight first, then the selection. With neither left, the
// third opens the control center. An empty selection is enough to count as one here.
TEST_F(ReaderTapsTest, ThreeWildTapsClearTheHighlightThenTheSelectionThenShowTheControlCenter) {
  open();
  highlighting->highlight(annotation());
  controller->setCurrentTextSelection(VXTextSelection::init());
  LXReaderView& view = *controller->readerView();
  controller->didRecognizeWildTapAtPoint(view, {187, 333});
  EXPECT_FALSE(highlighting->highlighted());
  EXPECT_TRUE(controller->currentTextSelection());
  EXPECT_FALSE(controller->showsControlCenter());
  controller->didRecognizeWildTapAtPoint(view, {187, 333});
  EXPECT_FALSE(controller->currentTextSelection());
  EXPECT_FALSE(controller->showsControlCenter());
  controller->didRecognizeWildTapAtPoint(view, {187, 333});
  EXPECT_TRUE(controller->showsControlCenter());
}

TEST_F(ReaderTapsTest, ASideTapTurnsThePageOnlyWhenNothingIsOpenAndOtherwiseClosesWhatIs) {
  struct Case {
    const char* what;
    bool selection, controlCenter, highlight, turns;
  } cases[] = {
      {"a clean page", false, false, false, true},
      {"a selection", true, false, false, false},
      {"the control center", false, true, false, false},
      {"a highlighted annotation", false, false, true, false},
  };
  open();
  go(1, 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Goes back to page 1 for each row, as the first row turns the page.
    go(1, 1);
    if (c.selection) controller->setCurrentTextSelection(VXTextSelection::init());
    if (c.controlCenter) controller->setShowsControlCenter(true, false);
    if (c.highlight) highlighting->highlight(annotation());
    // The paging view's own tap: on the right edge, in the middle of the height.
    UITouchDriver touches(window, clock.clock());
    // The right strip on this screen is 124 points wide and starts at 375 - 124 = 251, so x = 370
    // is well inside it. The touch goes through the window, which also checks that the paging view
    // passes the tap on.
    touches.tap({370, 333});
    run(0.6);
    // Only the row with nothing open moves on. In the others the tap is spent on closing, and the
    // checks below hold for the rows alike because nothing may be left open after it.
    EXPECT_EQ(controller->indexPathForCurrentPage(), c.turns ? indexPathForPage(2, 1) : indexPathForPage(1, 1));
    EXPECT_FALSE(controller->currentTextSelection());
    EXPECT_FALSE(controller->showsControlCenter());
    EXPECT_FALSE(highlighting->highlighted());
  }
}

// A drag goes to another page without the reader having asked to leave the highlight, so it closes
// the control center and the selection and leaves the highlight to the data source.
TEST_F(ReaderTapsTest, DraggingThePagesClosesTheControlCenterAndTheSelectionButKeepsTheHighlight) {
  open();
  controller->setShowsControlCenter(true, false);
  controller->setCurrentTextSelection(VXTextSelection::init());
  highlighting->highlight(annotation());
  controller->scrollViewWillBeginDragging(*controller->readerView());
  EXPECT_FALSE(controller->showsControlCenter());
  EXPECT_FALSE(controller->currentTextSelection());
  EXPECT_TRUE(highlighting->highlighted());
}

TEST_F(ReaderTapsTest, PullingABookmarkOrTheAlertBarClosesAllFourAndABadgeTapKeepsTheHighlight) {
  open();
  go(1, 1);
  LXReaderContentPageView* page = contentPage(1, 1);
  ASSERT_TRUE(page);
  // Opens the settings panel, sets a selection and a highlight. It is called again before each
  // gesture, because the one before has closed what it set up.
  auto arm = [&] {
    controller->setShowsSettingsView(true, false);
    controller->setCurrentTextSelection(VXTextSelection::init());
    highlighting->highlight(annotation());
  };
  arm();
  controller->readerContentPageViewWillBeginDraggingBookmark(*page);
  // Longer than the panel's slide of 0.3 seconds, so the panel has finished leaving before the
  // checks.
  run(0.4);
  EXPECT_FALSE(controller->showsSettingsView());
  EXPECT_FALSE(controller->currentTextSelection());
  EXPECT_FALSE(highlighting->highlighted());

  arm();
  // An alert that the screen did not make. The tap closes what is open, but it is not the updates
  // alert and so has nothing to do with a download.
  Ref<LXReaderAlertController> other = LXReaderAlertController::create();
  controller->readerAlertControllerDidClick(*other);
  run(0.4);
  EXPECT_FALSE(controller->showsSettingsView());
  EXPECT_FALSE(controller->currentTextSelection());
  EXPECT_FALSE(highlighting->highlighted());

  struct TapDelegate : FakeDelegate {
    std::vector<Ref<LXReaderAnnotation>> tapped;
    void readerViewControllerDidTapAnnotation(LXReaderViewController&, const Ref<LXReaderAnnotation>& a) override {
      tapped.push_back(a);
    }
  };
  auto tapDelegate = std::make_shared<TapDelegate>();
  controller->setDelegate(tapDelegate);
  arm();
  // Kept in a variable because the delegate must receive this very object, and annotation() makes
  // a new one at each call.
  Ref<LXReaderAnnotation> badge = annotation();
  controller->readerContentPageViewDidTapAnnotation(*page, badge, {10, 10});
  run(0.4);
  EXPECT_FALSE(controller->showsSettingsView());
  EXPECT_FALSE(controller->currentTextSelection());
  EXPECT_TRUE(highlighting->highlighted());
  ASSERT_EQ(tapDelegate->tapped.size(), 1u);
  EXPECT_EQ(tapDelegate->tapped[0], badge);
}

// On the phones a strip is about a third of the width: 124 of 375 and 137 of 414 points. On the
// tablets it is a quarter, 192 of 768. No context is bound here, so there is no content style to
// take the top and bottom from, and both are 0.
TEST(ReaderHotCornersTest, TheSideStripsAreAShareOfTheWidthPerDevice) {
  // Each profile runs in a process of its own: the factor is chosen once.
  const std::map<std::string, double> widths = {
      {"iphone-3.5", 106}, {"iphone-4.7", 124}, {"iphone-5.5", 137}, {"ipad", 192}, {"ipad-mini", 192}};
  // A profile missing from the table fails with its name, so a new device has to be given its
  // expected width.
  auto expected = widths.find(DeviceProfile::current().name);
  ASSERT_NE(expected, widths.end()) << DeviceProfile::current().name;
  ScopedManualClock clock;
  Ref<LXReaderViewController> controller = LXReaderViewController::create();
  controller->loadViewIfNeeded();
  const UIEdgeInsets insets = controller->hotCornerEdgeInsetsInReaderView(*controller->readerView());
  EXPECT_EQ(insets.left, expected->second);
  EXPECT_EQ(insets.right, expected->second);
  EXPECT_EQ(insets.top, 0);
  EXPECT_EQ(insets.bottom, 0);
}

// With a context bound, the strips leave out the margins above and below the text, taken from the
// current content style. The widths stay those of the device.
TEST_F(ReaderTapsTest, TheSideStripsRunBetweenTheContentStylesInsets) {
  open();
  const UIEdgeInsets insets = controller->hotCornerEdgeInsetsInReaderView(*controller->readerView());
  const UIEdgeInsets content =
      LXReaderStylePresets::sharedPresets().contentStyleWithType(context->contentStyleType())->contentInsets;
  EXPECT_EQ(insets.top, content.top);
  EXPECT_EQ(insets.bottom, content.bottom);
  EXPECT_GT(insets.top, 0);
  EXPECT_EQ(insets.left, 124);
  EXPECT_EQ(insets.right, 124);
}

// --- Loading and the updates alert

TEST_F(ReaderViewControllerTest, AppearingStartsAnUpdateCheckOnlyWhenTheAppSaysNoDownloadIsRunning) {
  struct Case {
    const char* what;
    std::optional<Ref<NSProgress>> pending;
    bool checks;
  } cases[] = {
      {"an app that does not say", std::nullopt, false},
      {"no download running", Ref<NSProgress>(), true},
      {"a download running", NSProgress::discreteProgressWithTotalUnitCount(10), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Page counts ready: only a download could keep the pages away.
    context = LXReaderContext::contextWithPublication(publication);
    std::atomic<bool> counted{false};
    // The context is new for each row, and with it the coordinator searched below, so a request
    // found there was started by this row's screen.
    context->buildChapterNumberOfPagesCacheWithCompletion([&] { counted = true; });
    ASSERT_TRUE(pumpMainUntil([&] { return counted.load(); }, 120));
    controller = std::make_shared<CountingController>();
    controller->setDelegate(delegate);
    delegate->pending = c.pending;
    show();
    run(0.5);
    // The check starts only when the app has answered that nothing is being downloaded. Silence is
    // not taken for a no, which is the difference between the first two rows.
    EXPECT_EQ(context->requestCoordinator()->requestOfClass<LXReaderPublicationCheckingForUpdatesRequest>() != nullptr,
              c.checks);
    // The first test is for an app that answers at all, the second for a progress in its answer.
    // Only the row with a running download has both.
    EXPECT_EQ(controller->loadingView() != nullptr, c.pending && *c.pending);
    drainRendering();
    window->setRootViewController(nullptr);
    pumpMainUntilIdle();
  }
}

TEST_F(ReaderViewControllerTest, AFailedDownloadIsRetriedFromTheLoadingViewAndItsFinishEndsTheLoading) {
  Ref<NSProgress> download = NSProgress::discreteProgressWithTotalUnitCount(10);
  delegate->pending = download;
  show();
  run(0.5);
  ASSERT_TRUE(controller->loadingView());
  // Progress news comes as notifications whose sender is the progress object, and by the sender
  // the screen tells one download from another.
  NSNotificationCenter::defaultCenter()->postNotificationNameFromSender(LXReaderLoadingProgressDidFailNotification,
                                                                         download.get());
  run(0.5);
  ASSERT_TRUE(controller->loadingView()) << "a failure leaves the loading view up";
  // The app starts nothing: the loading view keeps the failed progress.
  controller->readerProgressivelyLoadingViewDidClickReattemptButton(*controller->loadingView());
  EXPECT_EQ(controller->loadingView()->progress(), download);
  Ref<NSProgress> again = NSProgress::discreteProgressWithTotalUnitCount(10);
  delegate->startedDownload = again;
  // The first attempt got nothing back and left the old progress in place; this one gets a new
  // progress and the loading view changes over to it. The delegate is asked both times, so the
  // reason is listed twice.
  controller->readerProgressivelyLoadingViewDidClickReattemptButton(*controller->loadingView());
  EXPECT_EQ(controller->loadingView()->progress(), again);
  EXPECT_EQ(delegate->downloadReasons,
            (std::vector<uint64_t>{LXReaderDownloadReasonReattempt, LXReaderDownloadReasonReattempt}));
  // The old download's news no longer counts; the new one's ends the loading.
  NSNotificationCenter::defaultCenter()->postNotificationNameFromSender(LXReaderLoadingProgressDidFinishNotification,
                                                                         download.get());
  run(0.5);
  ASSERT_TRUE(controller->loadingView());
  // The app still reports the download while its end is announced and forgets it right after, as
  // in the test with the delayed reload. The loading then ends on a later attempt and is reported
  // once.
  delegate->pending = again;
  NSNotificationCenter::defaultCenter()->postNotificationNameFromSender(LXReaderLoadingProgressDidFinishNotification,
                                                                         again.get());
  delegate->pending = Ref<NSProgress>();
  ASSERT_TRUE(settle());
  EXPECT_FALSE(controller->loadingView());
  EXPECT_EQ(delegate->didFinishLoading, 1);
}

TEST_F(ReaderViewControllerTest, AWildTapOnTheLoadingViewShowsTheControlCenterWithItsToolbarOffUntilLoadingEnds) {
  Ref<NSProgress> download = NSProgress::discreteProgressWithTotalUnitCount(10);
  delegate->pending = download;
  show();
  run(0.5);
  ASSERT_TRUE(controller->loadingView());
  // The loading view covers the pages, so it hands its taps to the screen itself. The control
  // center can be opened, which leaves a way out, but its toolbar stays off until there are pages
  // to work with.
  controller->readerProgressivelyLoadingViewDidRecognizeWildTapAtPoint(*controller->loadingView(), {187, 333});
  run(0.35);
  EXPECT_TRUE(controller->showsControlCenter());
  EXPECT_FALSE(controller->readerControlCenter()->isToolbarEnabled());
  controller->readerProgressivelyLoadingViewDidRecognizeWildTapAtPoint(*controller->loadingView(), {187, 333});
  EXPECT_FALSE(controller->showsControlCenter());
  // Here the app forgets the download before its progress completes, so the reload that follows
  // finds nothing left to wait for.
  delegate->pending = Ref<NSProgress>();
  download->setCompletedUnitCount(10);
  ASSERT_TRUE(settle());
  EXPECT_TRUE(controller->readerControlCenter()->isToolbarEnabled());
}

TEST_F(ReaderViewControllerTest, TheUpdatesAlertStepsAsideForTheControlCenterAndComesBackWhenItGoes) {
  open();
  auto request = std::make_shared<LXReaderPublicationCheckingForUpdatesRequest>(context);
  controller->readerRequestDidCheckForUpdates(*request, true);
  run(0.5);
  ASSERT_TRUE(controller->updatesAlertController());
  EXPECT_TRUE(controller->updatesAlertController()->isVisible());
  // It fades out over half a second.
  controller->setShowsControlCenter(true, true);
  // 0.7 seconds are longer than the half second of the fade. The alert is hidden and not dropped,
  // so the same one can come back when the control center goes.
  run(0.7);
  ASSERT_TRUE(controller->updatesAlertController());
  EXPECT_FALSE(controller->updatesAlertController()->isVisible());
  controller->setShowsControlCenter(false, true);
  run(0.7);
  ASSERT_TRUE(controller->updatesAlertController());
  EXPECT_TRUE(controller->updatesAlertController()->isVisible());
}

// --- The control center's buttons

struct ButtonDelegate : FakeDelegate {
  std::vector<std::string> calls;
  CGPoint recommendPoint{};
  void readerViewControllerDidClickInformationButton(LXReaderViewController&) override { calls.push_back("information"); }
  void readerViewControllerDidClickCommentsButton(LXReaderViewController&) override { calls.push_back("comments"); }
  void readerViewControllerDidClickNotesButton(LXReaderViewController&) override { calls.push_back("notes"); }
  void readerViewControllerDidPurchasePurchasable(LXReaderViewController&,
                                                  const Ref<LXReaderQorPurchasable>& purchasable) override {
    // A missing purchasable gets a text of its own, so that the list of calls alone shows whether
    // the screen passed one on.
    calls.push_back(purchasable ? "purchase" : "purchase nothing");
    purchased = purchasable;
  }
  void readerViewControllerDidClickRecommendButton(LXReaderViewController&, UIView&, CGPoint point) override {
    calls.push_back("recommend");
    recommendPoint = point;
  }
  Ref<LXReaderQorPurchasable> purchased;
};

TEST_F(ReaderViewControllerTest, TheControlCenterButtonsReachTheAppAndTheDismissButtonLeavesTheReader) {
  auto buttons = std::make_shared<ButtonDelegate>();
  controller->setDelegate(buttons);
  // The reader presented over another screen, as the app shows it.
  auto below = std::make_shared<UIViewController>();
  // The reader is presented over a plain controller and not made the root of the window. The
  // dismiss button needs a presenting screen to go back to, and the last check asks that screen.
  window->setRootViewController(below);
  controller->setContext(context);
  below->presentViewController(controller, false);
  ASSERT_TRUE(settle());
  LXReaderControlCenterInterface& center = *controller->readerControlCenter();
  controller->controlCenterDidClickInformationButton(center);
  controller->controlCenterDidClickCommentsButton(center);
  controller->controlCenterDidClickNotesButton(center);
  controller->controlCenterDidClickPurchaseButton(center);
  EXPECT_EQ(buttons->calls, (std::vector<std::string>{"information", "comments", "notes", "purchase"}));
  EXPECT_EQ(buttons->purchased, std::static_pointer_cast<LXReaderQorPurchasable>(publication));

  // The recommend button says where in it the finger was.
  Ref<UIView> button = UIView::create(CGRectMake(300, 20, 44, 44));
  controller->view()->addSubview(button);
  UITouchDriver touches(window, clock.clock());
  touches.down({{310, 50}});
  // The event is built while the finger is still down, from the touches the driver holds at that
  // moment. The button sits at (300, 20) and the finger at (310, 50), so the point inside the
  // button is (10, 30).
  UIEvent event(touches.touches(), 0);
  controller->controlCenterDidClickRecommendButton(center, *button, &event);
  touches.lift();
  ASSERT_EQ(buttons->calls.back(), "recommend");
  EXPECT_EQ(buttons->recommendPoint, (CGPoint{10, 30}));
  // Without a touch on the button there is no point to give.
  UIEvent elsewhere;
  controller->controlCenterDidClickRecommendButton(center, *button, &elsewhere);
  // Still the four buttons and one recommendation: without a touch the screen does not report a
  // point of its own making.
  EXPECT_EQ(buttons->calls.size(), 5u);
  button->removeFromSuperview();

  controller->controlCenterDidClickDismissButton(center);
  run(1);
  EXPECT_FALSE(below->presentedViewController());
}

// --- Purchase status

TEST_F(ReaderViewControllerTest, TheControlCenterShowsThePurchaseStateAndAsksTheServerOnlyForABookNotBought) {
  open();
  auto* center = dynamic_cast<LXReaderStandInControlCenter*>(controller->readerControlCenter().get());
  ASSERT_TRUE(center);
  // Whether the screen hears a refresh of the purchase status (the request may outlive its observers).
  auto refreshing = [&] {
    auto request = context->requestCoordinator()->requestOfClass<LXReaderPublicationPurchaseStatusRefreshingRequest>();
    if (!request) return false;
    for (const Ref<LXReaderRequestObserver>& observer : request->requestObservers())
      if (dynamic_cast<LXReaderViewController*>(observer.get()) == controller.get()) return true;
    return false;
  };
  struct Case {
    const char* what;
    std::optional<uint64_t> status;
    std::optional<Ref<NSProgress>> pending;
    uint64_t shown;
    bool asks;
  } cases[] = {
      {"owned", 0, Ref<NSProgress>(), 1, false},
      {"for sale", 1, Ref<NSProgress>(), 2, false},
      {"not bought", kAllOnes, Ref<NSProgress>(), 0, true},
      {"not bought, downloading", kAllOnes, NSProgress::discreteProgressWithTotalUnitCount(5), 2, false},
      {"not bought, the app does not say", kAllOnes, std::nullopt, 2, false},
      {"an odd status", 9, Ref<NSProgress>(), 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // What the last case left shown, so that "unchanged" shows.
    center->setPurchaseStatus(2);
    publication->purchasable = c.status;
    delegate->pending = c.pending;
    controller->setShowsControlCenter(true, false);
    EXPECT_EQ(center->purchaseStatus(), c.shown);
    EXPECT_EQ(refreshing(), c.asks);
    controller->setShowsControlCenter(false, false);
    run(0.05);
    EXPECT_FALSE(refreshing()) << "asked only while the control center shows";
  }
}

// The server's 1 makes the control center show 2, and its 2 makes it show 1 and brings up the
// alert, as the reader may now download. An unknown 7 leaves the 2 in place. For a composite
// publication the answer 1 counts only if it can be bought as a whole; otherwise the control
// center shows 0.
TEST_F(ReaderViewControllerTest, TheServersAnswerShowsTheButtonOrThePurchasedLabelAndNothingForASerialNotSoldWhole) {
  open();
  auto* center = dynamic_cast<LXReaderStandInControlCenter*>(controller->readerControlCenter().get());
  ASSERT_TRUE(center);
  auto request = std::make_shared<LXReaderPublicationPurchaseStatusRefreshingRequest>(context);
  controller->readerRequestDidRefreshPublicationPurchaseStatus(*request, 1);
  EXPECT_EQ(center->purchaseStatus(), 2u);
  {
    ReaderLogCapture log;
    controller->readerRequestDidRefreshPublicationPurchaseStatus(*request, 7);
    EXPECT_EQ(center->purchaseStatus(), 2u) << "a status the server should not send changes nothing";
  }
  EXPECT_FALSE(controller->updatesAlertController());
  controller->readerRequestDidRefreshPublicationPurchaseStatus(*request, 2);
  EXPECT_EQ(center->purchaseStatus(), 1u);
  ASSERT_TRUE(controller->updatesAlertController()) << "the reader may download what it owns";
  // The publication is switched after the earlier answers, so the same status 1 is tried both
  // ways, and the flag on the request is the only thing that changes between the last two calls.
  publication->composite = true;
  request->bundledPurchaseAvailable = false;
  controller->readerRequestDidRefreshPublicationPurchaseStatus(*request, 1);
  EXPECT_EQ(center->purchaseStatus(), 0u);
  request->bundledPurchaseAvailable = true;
  controller->readerRequestDidRefreshPublicationPurchaseStatus(*request, 1);
  EXPECT_EQ(center->purchaseStatus(), 2u);
}

}  // namespace
