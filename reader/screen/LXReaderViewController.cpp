/*
 * Hosts the paging view, the control center and the loading view, and binds them to one context at
 * a time. setContext unhooks the old context's notifications, stores the new one and reloads;
 * later invalidations posted by the context come back as reloads or redraws.
 * reloadDataWithCompletion is the hub: it reloads the pages at once, retries by timer while a
 * loading view is up, or puts up a loading view for a download or a page-count cache build. A
 * presented loading view counts as leaving the pages, so the steps of view appearance and
 * disappearance run again around it. context_ and currentTextSelection_ are assigned under
 * sharedMutex_.
 */
#include "reader/screen/LXReaderViewController.h"

#include "foundation/HVKLogger.h"
#include "foundation/ZKFatal.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/dispatch/MainThread.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIScreen.h"
#include "reader/core/requests/LXReaderRequestCoordinator.h"
#include "reader/core/styles/LXReaderStylePresets.h"
#include "reader/screen/LXReaderViewControllerAnimatedTransitioning.h"

namespace {

// How often a reload waits for the loading view to go.
constexpr double kReloadRetrySeconds = 0.1;
// The loading view fades in and out.
constexpr double kLoadingViewFadeSeconds = 0.3;
constexpr double kControlCenterFadeSeconds = 0.3;

// stopObservingContext walks this list, so it has to name what observeContext registers. A name
// missing here would leave the old context's handler attached after a new context is bound.
constexpr const char* kContextNotifications[] = {
    LXReaderContextWillInvalidateLayoutNotification,  LXReaderContextDidInvalidateLayoutNotification,
    LXReaderContextWillInvalidateDisplayNotification, LXReaderContextDidInvalidateDisplayNotification,
    LXReaderContextWillStartBuildingCacheNotification, LXReaderContextDidFinishBuildingCacheNotification,
    LXReaderContextDidEncounterMalformedChapterCacheNotification, LXReaderContextDidFailToRenderPageNotification,
};

// The keys are the English sentences themselves: rewording one at a call site also changes the key
// looked up in the LXReaderCore table.
std::string localizedReaderString(const char* key) {
  return NSBundle::mainBundle()->localizedStringForKey(key, "", "LXReaderCore");
}

}  // namespace

Ref<LXReaderViewController> LXReaderViewController::create() {
  Ref<LXReaderViewController> controller = std::make_shared<LXReaderViewController>();
  // The transition keeps a weak link to the controller: it needs an owner first.
  lx_reader_setAnimatedTransitioningType(*controller, LXReaderViewControllerAnimatedTransitioningTypeReader);
  return controller;
}

LXReaderViewController::LXReaderViewController() = default;

// Weak links to the controller have expired by now, so blocks still queued find nothing and
// return. What is registered under the raw this pointer has to be undone by hand.
LXReaderViewController::~LXReaderViewController() {
  NSNotificationCenter::defaultCenter()->removeObserver(this);
  // The shared footnote popover would otherwise keep the book open until exit.
  LXReaderScreenNeighbours::footnotePopover()->releaseContext(context_);
  cancelDelayedReload();
  // The flag is set once viewDidLoad has registered, so the removal matches an addObserver that
  // really took place. A controller whose view was not loaded skips it.
  if (readerView_ && observesContentOffset_) readerView_->removeObserver(this, "contentOffset");
  if (updatesAlertController_) updatesAlertController_->setDelegate(nullptr);
}

// --- View

void LXReaderViewController::loadView() { setView(UIView::create(UIScreen::mainScreen()->bounds())); }

// Builds the hierarchy from back to front: the paging view first, the control center above it.
// presentLoadingView later inserts its view between the two, so this order matters.
void LXReaderViewController::viewDidLoad() {
  UIViewController::viewDidLoad();
  const Ref<UIView>& root = view();
  // White until a context gives the theme.
  if (!root->backgroundColor()) root->setBackgroundColor(UIColor::whiteColor());
  readerView_ = LXReaderView::create(root->bounds());
  readerView_->setDataSource(selfAs<LXReaderViewController>());
  readerView_->setDelegate(selfAs<LXReaderViewController>());
  readerView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
  readerView_->setBackgroundColor(root->backgroundColor());
  readerView_->registerReusableViewClass<LXReaderContentPageView>();
  root->addSubview(readerView_);

  readerControlCenter_ = LXReaderScreenNeighbours::makeControlCenter(root->bounds());
  readerControlCenter_->setDelegate(selfAs<LXReaderViewController>());
  readerControlCenter_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
  // Hidden and transparent is the state in which the hiding branch of setShowsControlCenter ends,
  // so the first showing fades in from the same start as later ones.
  readerControlCenter_->setHidden(true);
  readerControlCenter_->setAlpha(0);
  root->addSubview(readerControlCenter_);

  // The observer is the raw this pointer, not a weak link; the destructor has to remove it.
  readerView_->addObserver(this, "contentOffset", NSKeyValueObservingOptionNew | NSKeyValueObservingOptionOld,
                           nullptr);
  observesContentOffset_ = true;
  Weak<LXReaderViewController> weak = weakSelfAs<LXReaderViewController>();
  NSNotificationCenter::defaultCenter()->addObserver(
      this,
      [weak](const Ref<NSNotification>&) {
        if (Ref<LXReaderViewController> self = weak.lock()) self->screenBrightnessDidChange();
      },
      UIScreenBrightnessDidChangeNotification, UIScreen::mainScreen().get());
  // A context bound before the view existed had most of its theme skipped by the isViewLoaded
  // check in updateThemeStyleAppearance, so it is applied here.
  if (context_) updateThemeStyleAppearance();
}

void LXReaderViewController::viewWillAppear(bool animated) {
  UIViewController::viewWillAppear(animated);
  postViewWillAppear(animated);
}

void LXReaderViewController::viewDidDisappear(bool animated) {
  UIViewController::viewDidDisappear(animated);
  postViewDidDisappear(animated);
}

void LXReaderViewController::viewWillLayoutSubviews() {
  UIViewController::viewWillLayoutSubviews();
  if (!context_) return;
  const Ref<UIScreen> screen = UIScreen::mainScreen();
  // Equal bounds and scale end the method, which also stops the cycle of a change causing a layout
  // pass that causes another change. A rotation from 375 by 667 to 667 by 375 differs and
  // schedules one update; the pass after that update finds equal values.
  if (CGRectEqualToRect(context_->styleManager()->screenBounds(), screen->bounds()) &&
      context_->styleManager()->screenScale() == screen->scale())
    return;
  // After the layout pass: the change reloads the paging view, as a new content style does.
  Weak<LXReaderViewController> weak = weakSelfAs<LXReaderViewController>();
  DispatchQueue::main()->async([weak] {
    Ref<LXReaderViewController> self = weak.lock();
    // Context and screen are read again, since either may have changed between the layout pass and
    // this block.
    if (!self || !self->context_) return;
    const Ref<UIScreen> screen = UIScreen::mainScreen();
    self->context_->styleManager()->setScreenBounds(screen->bounds(), screen->scale());
  });
}

// Reached from viewWillAppear and from dismissLoadingView. When the data is not ready, a reload is
// started or queued and the rest is left out; it runs when the loading view is dismissed with the
// data ready.
void LXReaderViewController::postViewWillAppear(bool animated) {
  if (checkForDataReady()) return;
  setShowsControlCenter(flags_.showsControlCenterOnViewWillAppear, animated);
  if (flags_.idleTimerDisabledDuringReading) {
    // Kept so that postViewDidDisappear can give the application back the setting found here,
    // instead of assuming it was off.
    flags_.originalIdleTimerDisabled = UIApplication::sharedApplication()->isIdleTimerDisabled();
    UIApplication::sharedApplication()->setIdleTimerDisabled(true);
  }
  Ref<LXReaderViewControllerDelegate> delegate = this->delegate();
  if (context_ && delegate) {
    // The answer has three forms: no value, a null progress and a real progress. The update check
    // is observed for a null progress alone, while isDataReady and
    // checkForPendingDownloadingProgress react to a real one.
    std::optional<Ref<NSProgress>> pending = delegate->pendingDownloadingProgressInReaderViewController(*this);
    if (pending && !*pending)
      context_->requestCoordinator()->addRequestObserver<LXReaderPublicationCheckingForUpdatesRequest>(
          selfAs<LXReaderViewController>());
  }
  // With another controller presented over this one, no start of reading is reported;
  // postViewDidDisappear applies the same test before it reports the end.
  if (!presentedViewController() && delegate) delegate->readerViewControllerWillStartReading(*this);
}

// Also runs when a loading view has finished fading in, although the controller is still on
// screen: the idle timer setting goes back, the update check is no longer observed and reading is
// reported as finished.
void LXReaderViewController::postViewDidDisappear(bool /*animated*/) {
  if (flags_.idleTimerDisabledDuringReading)
    UIApplication::sharedApplication()->setIdleTimerDisabled(flags_.originalIdleTimerDisabled);
  if (context_)
    context_->requestCoordinator()->removeRequestObserver<LXReaderPublicationCheckingForUpdatesRequest>(
        selfAs<LXReaderViewController>());
  if (!presentedViewController())
    if (Ref<LXReaderViewControllerDelegate> delegate = this->delegate())
      delegate->readerViewControllerDidFinishReading(*this);
}

// The strong reference is copied under the lock, so a caller on another thread keeps its context
// alive even when setContext replaces it a moment later.
Ref<LXReaderContext> LXReaderViewController::boundContext() const {
  std::lock_guard lock(sharedMutex_);
  return context_;
}

Ref<VXTextSelection> LXReaderViewController::currentTextSelection() const {
  std::lock_guard lock(sharedMutex_);
  return currentTextSelection_;
}

void LXReaderViewController::setCurrentTextSelection(Ref<VXTextSelection> selection) {
  std::lock_guard lock(sharedMutex_);
  currentTextSelection_ = std::move(selection);
}

// --- Readiness

bool LXReaderViewController::isDataReady() {
  // A running download outranks the other tests: while the delegate reports one, the answer is no
  // even if the page-count cache is complete. The context is checked for null before the two tests
  // that use it.
  if (Ref<LXReaderViewControllerDelegate> delegate = this->delegate()) {
    std::optional<Ref<NSProgress>> pending = delegate->pendingDownloadingProgressInReaderViewController(*this);
    if (pending && *pending) return false;
  }
  if (!context_) return false;
  if (context_->publication()->needsInitiatePublicationDownloading()) return false;
  return context_->isChapterNumberOfPagesCacheReady();
}

// True does not mean ready: it means that a reload was started or queued and the caller should
// stop. A missing context answers false, as ready data does, since there is nothing to wait for.
bool LXReaderViewController::checkForDataReady() {
  if (!context_ || isDataReady()) {
    cancelDelayedReload();
    return false;
  }
  reloadDataWithCompletion(nullptr);
  return true;
}

void LXReaderViewController::cancelDelayedReload() {
  // The list is emptied before the timers are invalidated, so nothing reached from invalidate sees
  // a half-processed list. A moved-from vector has unspecified contents, hence the explicit clear.
  std::vector<Ref<NSTimer>> timers = std::move(delayedReloads_);
  delayedReloads_.clear();
  for (const Ref<NSTimer>& timer : timers) timer->invalidate();
}

// The completion runs after the pages were reloaded from ready data, either at once or at the end
// of a cache build. Without a context, and on the two download paths, it is not called, so callers
// must not rely on it for cleanup.
void LXReaderViewController::reloadDataWithCompletion(Completion completion) {
  // One loading view at a time: the call is put off and the whole method is tried again. A loading
  // view that stays for one more second costs about ten passes at 0.1 seconds each.
  if (loadingView_) {
    Weak<LXReaderViewController> weak = weakSelfAs<LXReaderViewController>();
    Ref<NSTimer> timer = NSTimer::create(kReloadRetrySeconds, false, [weak, completion](const Ref<NSTimer>& timer) {
      Ref<LXReaderViewController> self = weak.lock();
      if (!self) return;
      // The fired timer leaves the list before the retry, which may append a new one. The list
      // therefore holds just the timers still to fire, the ones cancelDelayedReload has to stop.
      std::erase(self->delayedReloads_, timer);
      self->reloadDataWithCompletion(completion);
    });
    delayedReloads_.push_back(timer);
    // In the common modes the timer also fires while a finger is dragging the pages; in the
    // default mode it would wait for the drag to end.
    RunLoop::main()->addTimer(timer, kRunLoopCommonModes);
    return;
  }
  // readerView_ is created in viewDidLoad and used below without a null check, so the view has to
  // exist from here on.
  loadViewIfNeeded();
  // Without a context there is nothing to wait for: a loading view would stay up for good.
  if (!context_) {
    readerView_->reloadData();
    indexPathForCurrentPage_.reset();
    return;
  }
  if (isDataReady()) {
    readerView_->reloadData();
    // New data may have fewer chapters or pages. The position is made valid before the completion,
    // which may then move to a location of its own.
    clampIndexPathForCurrentPage();
    if (completion) completion();
    return;
  }
  // A download already under way is taken up before a new one is asked for, and the short circuit
  // keeps a second loading view from being presented. If neither yields a progress, the method
  // goes on to the cache build.
  if (checkForPendingDownloadingProgress(true) || checkForBootstrappingDownloadingProgress(true)) return;
  // A negative total makes the progress indeterminate. dismissLoadingView tests for that, so a
  // cache build does not report a finished loading to the delegate.
  Ref<NSProgress> indeterminate = NSProgress::discreteProgressWithTotalUnitCount(-1);
  presentLoadingView(indeterminate, true);
  Weak<LXReaderViewController> weak = weakSelfAs<LXReaderViewController>();
  Weak<LXReaderProgressivelyLoadingViewInterface> weakLoadingView = loadingView_;
  context_->buildChapterNumberOfPagesCacheWithCompletion([weak, weakLoadingView, completion] {
    Ref<LXReaderViewController> self = weak.lock();
    Ref<LXReaderProgressivelyLoadingViewInterface> loadingView = weakLoadingView.lock();
    // A build that ends after its own loading view has gone changes nothing here.
    if (!self || !loadingView) return;
    self->readerView_->reloadData();
    self->clampIndexPathForCurrentPage();
    if (completion) completion();
    // Dismissed last, so that the position chosen by the completion is set before the pages start
    // to show through the fading view.
    self->dismissLoadingView(true);
  });
}

// Moves the stored position to the nearest page that still exists, or clears it when there are no
// chapters. Needed after each reload, since the stored index path is not tied to the chapter
// table.
void LXReaderViewController::clampIndexPathForCurrentPage() {
  if (!indexPathForCurrentPage_ || !readerView_) return;
  const uint64_t chapters = readerView_->numberOfChapters();
  uint64_t chapter = indexPathChapter(*indexPathForCurrentPage_);
  uint64_t page = indexPathPage(*indexPathForCurrentPage_);
  if (chapters == 0) {
    indexPathForCurrentPage_.reset();
    return;
  }
  // The largest page number stands for the last page and is cut down below. With 3 chapters left,
  // a stored chapter 5, page 2 becomes chapter 2; if that has 12 pages, the result is page 11.
  if (chapter >= chapters) chapter = chapters - 1, page = ~uint64_t{0};
  const uint64_t pages = readerView_->numberOfPagesInChapter(chapter);
  // A chapter without pages gives page 0, because pages - 1 would wrap around to the largest
  // unsigned value.
  if (page >= pages) page = pages == 0 ? 0 : pages - 1;
  indexPathForCurrentPage_ = indexPathForPage(page, chapter);
}

// --- Binding

void LXReaderViewController::setContext(const Ref<LXReaderContext>& context) {
  // Binding the same context again keeps the position and does not reload.
  if (context == context_) return;
  // Has to run while context_ is still the old one, as the observers are removed by name and
  // sender.
  willChangeToContext(context);
  {
    // The lock covers the assignment alone. The reload in didChangeToContext calls out to the
    // delegate, and a call to boundContext from there would block if the lock were still held.
    std::lock_guard lock(sharedMutex_);
    context_ = context;
  }
  didChangeToContext();
}

void LXReaderViewController::willChangeToContext(const Ref<LXReaderContext>& /*context*/) {
  if (context_) stopObservingContext();
  LXReaderScreenNeighbours::footnotePopover()->releaseContext(context_);
  // The index path counts chapters and pages of the old context. If kept, it would be clamped into
  // the new one and point at an unrelated page.
  indexPathForCurrentPage_.reset();
}

void LXReaderViewController::didChangeToContext() {
  if (!context_) return;
  // Observing starts before the reload, which may begin a cache build whose notifications are
  // handled here.
  observeContext();
  updateThemeStyleAppearance();
  // Dismissing the updates alert silences it for the context bound at the time; a new context may
  // raise it again.
  flags_.updatesAlertDisabled = false;
  Weak<LXReaderViewController> weak = weakSelfAs<LXReaderViewController>();
  reloadDataWithCompletion([weak] {
    if (Ref<LXReaderViewController> self = weak.lock()) self->restorePersistentExternalLocation(false);
  });
}

void LXReaderViewController::observeContext() {
  NSNotificationCenter& center = *NSNotificationCenter::defaultCenter();
  // Used as the sender filter, so posts by other contexts do not arrive here.
  const void* sender = context_.get();
  Weak<LXReaderViewController> weak = weakSelfAs<LXReaderViewController>();
  // The helper captures by reference and lives as long as this method. The observer it registers
  // outlives the method and therefore copies weak and call.
  auto on = [&](const char* name, std::function<void(LXReaderViewController&, const Ref<NSNotification>&)> call) {
    center.addObserver(
        this,
        [weak, call](const Ref<NSNotification>& notification) {
          if (Ref<LXReaderViewController> self = weak.lock()) call(*self, notification);
        },
        name, sender);
  };
  // The handlers registered through the helper run on the posting thread, before the post returns.
  // The two registered by hand below move to the main thread when they have to.
  on(LXReaderContextWillInvalidateLayoutNotification, [](auto& self, auto&) { self.contextWillInvalidateLayout(); });
  on(LXReaderContextDidInvalidateLayoutNotification, [](auto& self, auto&) { self.contextDidInvalidateLayout(); });
  on(LXReaderContextWillInvalidateDisplayNotification, [](auto& self, auto&) { self.contextWillInvalidateDisplay(); });
  on(LXReaderContextDidInvalidateDisplayNotification, [](auto& self, auto&) { self.contextDidInvalidateDisplay(); });
  on(LXReaderContextWillStartBuildingCacheNotification,
     [](auto& self, auto&) { self.contextWillStartBuildingCache(); });
  on(LXReaderContextDidFinishBuildingCacheNotification,
     [](auto& self, auto&) { self.contextDidFinishBuildingCache(); });
  // A page being drawn finds a broken cache on the rendering queue: the hook
  // runs on main, as every other.
  center.addObserver(
      this,
      [weak](const Ref<NSNotification>& notification) {
        const Value* chapter = notification->userInfo().find(LXReaderContextChapterIndexUserInfoKey);
        // Without a chapter index the hook still runs and receives LXReaderQorNotFound, so it must
        // not use the value as an index unchecked.
        const uint64_t chapterIndex = chapter ? chapter->asUInt64() : LXReaderQorNotFound;
        auto deliver = [weak, chapterIndex] {
          if (Ref<LXReaderViewController> self = weak.lock())
            self->contextDidEncounterMalformedCacheForChapterAtIndex(chapterIndex);
        };
        // A post from the main thread is handled before it returns; from another thread it is
        // queued, and the poster does not wait.
        if (isMainThread())
          deliver();
        else
          DispatchQueue::main()->async(deliver);
      },
      LXReaderContextDidEncounterMalformedChapterCacheNotification, sender);
  // Posted on the rendering queue: the hook runs on main, as every other.
  center.addObserver(
      this,
      [weak](const Ref<NSNotification>& notification) {
        // The values are copied out of the notification before the block is queued. A missing
        // chapter or page index counts as 0, unlike the malformed cache case above.
        const Value* chapter = notification->userInfo().find(LXReaderContextChapterIndexUserInfoKey);
        const Value* page = notification->userInfo().find(LXReaderContextPageIndexUserInfoKey);
        const Value* identifier = notification->userInfo().find(LXReaderContextRenderingIdentifierUserInfoKey);
        const NSIndexPath indexPath = indexPathForPage(page ? page->asUInt64() : 0, chapter ? chapter->asUInt64() : 0);
        const std::string renderingIdentifier = identifier && identifier->isString() ? identifier->string() : "";
        DispatchQueue::main()->async([weak, indexPath, renderingIdentifier] {
          if (Ref<LXReaderViewController> self = weak.lock())
            self->contextDidFailToRenderPageAtIndexPath(indexPath, renderingIdentifier);
        });
      },
      LXReaderContextDidFailToRenderPageNotification, sender);
}

// Removal by name and sender leaves the screen brightness observer from viewDidLoad in place.
void LXReaderViewController::stopObservingContext() {
  for (const char* name : kContextNotifications)
    NSNotificationCenter::defaultCenter()->removeObserver(this, name, context_.get());
}

// Taken before the layout changes. An external location names a chapter, a block and a character
// in it, so it finds the same text after the pages are cut anew, where a page index would land
// elsewhere.
void LXReaderViewController::contextWillInvalidateLayout() { savedExternalLocation_ = externalLocation(); }

void LXReaderViewController::contextDidInvalidateLayout() {
  // Precedes the reload, whose isDataReady test asks the context whether its page-count cache is
  // ready.
  context_->purge();
  Weak<LXReaderViewController> weak = weakSelfAs<LXReaderViewController>();
  reloadDataWithCompletion([weak] {
    // The saved location is read when the completion runs, not when it is made, so a second
    // invalidation in between makes the newer location count.
    if (Ref<LXReaderViewController> self = weak.lock()) self->setExternalLocation(self->savedExternalLocation_, false);
  });
  if (readerSettingsView_) readerSettingsView_->setButtonsEnabled(true);
}

// No reload and no saved position: the visible pages are displayed again where they stand, while a
// layout change goes through reloadDataWithCompletion.
void LXReaderViewController::contextDidInvalidateDisplay() {
  updateThemeStyleAppearance();
  displayViewsForVisiblePages();
  if (readerSettingsView_) readerSettingsView_->setButtonsEnabled(true);
}

void LXReaderViewController::contextWillStartBuildingCache() {
  // reloadDataWithCompletion presents the loading view before it starts the build, so a build
  // begun there finds one to update.
  if (loadingView_) loadingView_->setBuildingCache(true, true);
}

// --- Theme and status bar

Ref<UIColor> LXReaderViewController::rootBackgroundColor() {
  // Asking for view() would load the view; a colour query should not have that effect.
  return isViewLoaded() ? view()->backgroundColor() : nullptr;
}

void LXReaderViewController::updateThemeStyleAppearance() {
  if (!context_) return;
  const uint64_t style = context_->themeStyleType();
  // A hidden control center is left alone, because controlCenterWillAppear gives it the current
  // style before it is next shown.
  if (readerControlCenter_ && showsControlCenter()) readerControlCenter_->setStyle(style);
  if (!isViewLoaded()) return;
  if (readerSettingsView_ && showsSettingsView()) {
    readerSettingsView_->setStyle(style);
    if (readerSettingsViewPopoverController_)
      readerSettingsViewPopoverController_->setBackgroundColor(readerSettingsView_->backgroundColor());
  }
  auto theme = LXReaderStylePresets::sharedPresets().themeStyleWithType(style);
  // An unknown theme keeps the root view's colour. The paging and loading views copy theirs from
  // the root, so the three stay equal either way.
  if (theme && theme->backgroundColor) view()->setBackgroundColor(theme->backgroundColor);
  if (readerView_) readerView_->setBackgroundColor(view()->backgroundColor());
  if (loadingView_) {
    loadingView_->setBackgroundColor(view()->backgroundColor());
    loadingView_->setStyle(style);
  }
  // The status bar style is derived from the theme type in preferredStatusBarStyle, so it has to
  // be asked for again.
  setNeedsStatusBarAppearanceUpdate();
}

// Theme types 0 and 1 are accepted and any other stops the process, so a new type needs a case
// here as well.
UIStatusBarStyle LXReaderViewController::preferredStatusBarStyle() const {
  if (!context_) return UIStatusBarStyleDefault;
  switch (context_->themeStyleType()) {
    case 0: return UIStatusBarStyleDefault;
    case 1: return UIStatusBarStyleLightContent;
    default: ZKFatal("Unrecognized theme style type.");
  }
}

void LXReaderViewController::reloadMeta() {
  if (!context_) return;
  context_->reloadThemeStyleType();
  // When the control center is hidden, the title waits for controlCenterWillAppear, which sets it
  // on each showing.
  if (showsControlCenter()) readerControlCenter_->setTitle(context_->publication()->publicationTitle());
}

// Answers the two location keys as an array of five in fixed order: chapter, block, character,
// second block, second character. Readers of the array depend on that order. The const_cast is
// there because the location getters are not const.
Value LXReaderViewController::valueForKey(const std::string& key) const {
  if (key == "externalLocation" || key == "canonicalizedPersistentExternalLocation") {
    auto* self = const_cast<LXReaderViewController*>(this);
    const LXReaderExternalLocation l =
        key == "externalLocation" ? self->externalLocation() : self->canonicalizedPersistentExternalLocation();
    return Value::array({Value(l.chapterIndex), Value(l.blockID), Value(l.relativeCharacterIndex), Value(l.blockID2),
                         Value(l.relativeCharacterIndex2)});
  }
  return UIViewController::valueForKey(key);
}

// --- Control center

bool LXReaderViewController::showsControlCenter() const { return showsControlCenter_; }

void LXReaderViewController::setShowsControlCenter(bool shows, bool animated) {
  if (!readerControlCenter_ || shows == showsControlCenter_) return;
  // Set before the fade, so showsControlCenter() gives the new state during the animation. The
  // page headers and the status bar are updated inside it.
  showsControlCenter_ = shows;
  Weak<LXReaderViewController> weak = weakSelfAs<LXReaderViewController>();
  const double duration = animated ? kControlCenterFadeSeconds : 0;
  if (shows) {
    // Contents and layout are brought up to date while the view is still hidden, so the fade does
    // not start with an old title, style or progress.
    controlCenterWillAppear(animated);
    readerControlCenter_->setNeedsLayout();
    readerControlCenter_->layoutIfNeeded();
    readerControlCenter_->setHidden(false);
    UIView::animateWithDuration(duration, [&] {
      readerControlCenter_->setAlpha(1);
      showOrHidePageHeadersForVisibleViews();
      // The status bar comes back before the relayout: the top row stands below it.
      setNeedsStatusBarAppearanceUpdate();
      // Its bands follow its alpha: laid out again inside the fade, they slide in.
      readerControlCenter_->setNeedsLayout();
      readerControlCenter_->layoutIfNeeded();
    });
  } else {
    UIView::animateWithDuration(
        duration,
        [&] {
          readerControlCenter_->setAlpha(0);
          showOrHidePageHeadersForVisibleViews();
          setNeedsStatusBarAppearanceUpdate();
          readerControlCenter_->setNeedsLayout();
          readerControlCenter_->layoutIfNeeded();
        },
        [weak, animated](bool) {
          Ref<LXReaderViewController> self = weak.lock();
          // Shown again before the fade-out ended, the control center must stay; without this test
          // the late completion would hide it.
          if (!self || self->showsControlCenter_) return;
          self->readerControlCenter_->setHidden(true);
          self->controlCenterDidDisappear(animated);
        });
  }
}

void LXReaderViewController::controlCenterWillAppear(bool animated) {
  if (context_) {
    readerControlCenter_->setStyle(context_->themeStyleType());
    updateControlCenterPurchaseStatus();
    readerControlCenter_->setTitle(context_->publication()->publicationTitle());
  }
  // Without a current page the control center keeps the progress it showed last.
  if (indexPathForCurrentPage_ && readerView_)
    readerControlCenter_->setProgress(readerView_->progressForIndexPath(*indexPathForCurrentPage_));
  // The alert makes way for the control center; controlCenterDidDisappear presents it again if
  // updatesAlertController_ is still held.
  if (updatesAlertController_ && updatesAlertController_->isVisible())
    updatesAlertController_->dismissAnimated(animated, nullptr);
}

void LXReaderViewController::controlCenterDidDisappear(bool animated) {
  if (context_)
    context_->requestCoordinator()->removeRequestObserver<LXReaderPublicationPurchaseStatusRefreshingRequest>(
        selfAs<LXReaderViewController>());
  if (updatesAlertController_ && !loadingView_ && !flags_.updatesAlertDisabled)
    updatesAlertController_->presentInViewController(selfAs<LXReaderViewController>(), CGSize{0, 0}, animated,
                                                     nullptr);
}

// --- Loading view and downloads

Ref<NSProgress> LXReaderViewController::initiateDownloadingPurchasable(const Ref<LXReaderQorPurchasable>& purchasable,
                                                                       uint64_t reason) {
  Ref<LXReaderViewControllerDelegate> delegate = this->delegate();
  // Null means that nothing was started, either for want of a delegate or because the delegate
  // gave no progress.
  return delegate ? delegate->readerViewControllerDidDownloadPurchasable(*this, purchasable, reason) : nullptr;
}

// True means that a download began and its loading view is up. With a loading view already present
// it returns before asking the delegate, so no download is started that would have nowhere to show
// its progress.
bool LXReaderViewController::downloadPurchasable(const Ref<LXReaderQorPurchasable>& purchasable, uint64_t reason,
                                                 bool animated) {
  if (loadingView_) return false;
  Ref<NSProgress> progress = initiateDownloadingPurchasable(purchasable, reason);
  if (!progress) return false;
  presentLoadingView(progress, animated);
  return true;
}

// Takes up a download the delegate already has running and does not ask for a new one. True tells
// the caller that a loading view is now up.
bool LXReaderViewController::checkForPendingDownloadingProgress(bool animated) {
  if (loadingView_) return false;
  Ref<LXReaderViewControllerDelegate> delegate = this->delegate();
  if (!delegate) return false;
  std::optional<Ref<NSProgress>> pending = delegate->pendingDownloadingProgressInReaderViewController(*this);
  if (!pending || !*pending) return false;
  presentLoadingView(*pending, animated);
  return true;
}

bool LXReaderViewController::checkForBootstrappingDownloadingProgress(bool animated) {
  if (!context_ || !context_->publication()->needsInitiatePublicationDownloading()) return false;
  return downloadPurchasable(context_->publication(), LXReaderDownloadReasonBootstrapping, animated);
}

void LXReaderViewController::completePurchasingPurchasable(const Ref<LXReaderQorPurchasable>& purchasable) {
  downloadPurchasable(purchasable, LXReaderDownloadReasonPurchased);
}

// loadingView_ must be null on entry, which the callers check first. The member is simply
// overwritten, so an earlier loading view would stay in the hierarchy with nothing left to remove
// it.
void LXReaderViewController::presentLoadingView(const Ref<NSProgress>& progress, bool animated) {
  loadViewIfNeeded();
  loadingView_ = LXReaderScreenNeighbours::makeProgressivelyLoadingView(readerView_->frame());
  loadingView_->setDelegate(selfAs<LXReaderViewController>());
  loadingView_->setUserInteractionEnabled(true);
  loadingView_->setAutoresizingMask(readerView_->autoresizingMask());
  loadingView_->setBackgroundColor(readerView_->backgroundColor());
  if (context_) loadingView_->setStyle(context_->themeStyleType());
  loadingView_->setProgress(progress);
  loadingView_->setAlpha(0);
  // Below the control center, so that a tap on the loading view can still bring the controls up
  // over it.
  view()->insertSubviewBelowSubview(loadingView_, readerControlCenter_.get());

  Weak<LXReaderViewController> weak = weakSelfAs<LXReaderViewController>();
  Ref<LXReaderProgressivelyLoadingViewInterface> loadingView = loadingView_;
  // The animation block runs inside this call and may capture by reference. The completion can run
  // after the method has returned, so it holds copies and a weak link.
  UIView::animateWithDuration(
      animated ? kLoadingViewFadeSeconds : 0,
      [&] {
        loadingView->setAlpha(1);
        setShowsControlCenter(false, animated);
      },
      [weak, animated](bool finished) {
        Ref<LXReaderViewController> self = weak.lock();
        // The pages count as left once the loading view covers them; a fade that was cut short
        // skips this step.
        if (self && finished) self->postViewDidDisappear(animated);
      });
  if (Ref<LXReaderViewControllerDelegate> delegate = this->delegate())
    delegate->readerViewControllerWillStartLoading(*this);
  hideControlCenterOrSettingsView(false);
  // Enabled again in the completion of dismissLoadingView.
  readerControlCenter_->setToolbarEnabled(false);
}

void LXReaderViewController::dismissLoadingView(bool animated) {
  if (!loadingView_) return;
  // The pages are reloaded while still covered, so the fade uncovers the new contents.
  readerView_->reloadData();
  clampIndexPathForCurrentPage();
  Ref<LXReaderProgressivelyLoadingViewInterface> loadingView = loadingView_;
  Weak<LXReaderViewController> weak = weakSelfAs<LXReaderViewController>();
  UIView::animateWithDuration(
      animated ? kLoadingViewFadeSeconds : 0,
      [&] {
        loadingView->setAlpha(0);
        // loadingView_ is still set here. If the data is not ready after all, the reload started
        // by this call goes to the retry timer and runs once the view has gone.
        postViewWillAppear(animated);
      },
      [weak, loadingView](bool) {
        Ref<LXReaderViewController> self = weak.lock();
        if (!self) return;
        // Read at the end of the fade, since a reattempt may have given the view another progress.
        // An indeterminate one comes from a cache build and is not reported as a finished loading.
        Ref<NSProgress> progress = loadingView->progress();
        const bool determinate = progress && !progress->isIndeterminate();
        loadingView->removeFromSuperview();
        // Two dismissals can overlap. The comparison keeps the later completion from dropping a
        // loading view presented in between.
        if (self->loadingView_ == loadingView) self->loadingView_ = nullptr;
        if (determinate)
          if (Ref<LXReaderViewControllerDelegate> delegate = self->delegate())
            delegate->readerViewControllerDidFinishLoading(*self);
        self->readerControlCenter_->setToolbarEnabled(true);
      });
}

void LXReaderViewController::readerProgressivelyLoadingViewDidFinish(LXReaderProgressivelyLoadingViewInterface&) {
  // With the loading view still up, this queues a retry. The dismissal reloads the pages itself
  // and cancels the retry if the data is ready; otherwise the retry runs after the fade and can
  // begin the cache build.
  reloadDataWithCompletion(nullptr);
  dismissLoadingView(true);
}

void LXReaderViewController::readerProgressivelyLoadingViewDidRecognizeWildTapAtPoint(
    LXReaderProgressivelyLoadingViewInterface&, CGPoint) {
  setShowsControlCenter(!showsControlCenter(), true);
}

void LXReaderViewController::readerProgressivelyLoadingViewDidClickReattemptButton(
    LXReaderProgressivelyLoadingViewInterface& view) {
  if (!context_) return;
  // The new progress goes into the loading view already on screen, as downloadPurchasable refuses
  // to work while there is one. Without a new progress the old one stays.
  if (Ref<NSProgress> progress = initiateDownloadingPurchasable(context_->publication(), LXReaderDownloadReasonReattempt))
    view.setProgress(progress);
}

void LXReaderViewController::readerCorruptedPageViewDidInitiateDownloadingPurchasable(
    const Ref<LXReaderQorPurchasable>& purchasable) {
  downloadPurchasable(purchasable, LXReaderDownloadReasonReattempt);
}

// Starts no download itself: it raises the updates alert, and a click on that begins the download.
void LXReaderViewController::readerPlaceholderPageViewDidInitiateDownloadingPurchasable(
    const Ref<LXReaderQorPurchasable>&) {
  presentUpdatesAlertController(true, true);
}

void LXReaderViewController::readerPlaceholderPageViewDidPurchasePurchasable(
    const Ref<LXReaderQorPurchasable>& purchasable) {
  if (Ref<LXReaderViewControllerDelegate> delegate = this->delegate())
    delegate->readerViewControllerDidPurchasePurchasable(*this, purchasable);
}

void LXReaderViewController::readerPublicationEndingPageViewDidSubscribe() {
  if (Ref<LXReaderViewControllerDelegate> delegate = this->delegate()) delegate->readerViewControllerDidSubscribe(*this);
}

void LXReaderViewController::readerPublicationEndingPageViewDidRateWithValue(float value) {
  if (Ref<LXReaderViewControllerDelegate> delegate = this->delegate())
    delegate->readerViewControllerDidRateWithValue(*this, value);
}

void LXReaderViewController::readerPublicationEndingPageViewDidClickRatingView() {
  if (Ref<LXReaderViewControllerDelegate> delegate = this->delegate())
    delegate->readerViewControllerDidClickRatingView(*this);
}

// --- Updates alert

void LXReaderViewController::presentUpdatesAlertController(bool animated, bool purchaseStatusChanged) {
  if (flags_.updatesAlertDisabled) return;
  // One alert serves both texts; while it is held, a further call just replaces its title.
  if (!updatesAlertController_) {
    updatesAlertController_ = LXReaderAlertController::create();
    updatesAlertController_->setStyle(LXReaderAlertControllerStyleGreen);
    updatesAlertController_->setDelegate(selfAs<LXReaderViewController>());
  }
  updatesAlertController_->setTitle(localizedReaderString(purchaseStatusChanged
                                                              ? "You have already purchased this publication."
                                                              : "An update for this publication is available."));
  // When the control center is in the way, the alert stays stored and controlCenterDidDisappear
  // presents it.
  if (!loadingView_ && !showsControlCenter())
    updatesAlertController_->presentInViewController(selfAs<LXReaderViewController>(), CGSize{0, 0}, animated,
                                                     nullptr);
}

void LXReaderViewController::readerRequestDidCheckForUpdates(LXReaderPublicationCheckingForUpdatesRequest&,
                                                             bool needsUpdating) {
  if (needsUpdating) presentUpdatesAlertController(true, false);
}

void LXReaderViewController::readerAlertControllerDidClick(LXReaderAlertController& controller) {
  hideControlCenterOrSettingsView(true);
  hideFootnotePopover(true);
  resetCurrentSelection(true);
  resetHighlightedAnnotation(true);
  // The clean-up above applies to a click on whichever alert reports here; the download below
  // belongs to the updates alert.
  if (&controller != updatesAlertController_.get()) return;
  Weak<LXReaderViewController> weak = weakSelfAs<LXReaderViewController>();
  Weak<LXReaderAlertController> alert = updatesAlertController_;
  updatesAlertController_->dismissAnimated(true, [weak, alert] {
    Ref<LXReaderViewController> self = weak.lock();
    // Another alert may have been stored while this one was going away, so the member is cleared
    // if it still holds the same one.
    if (self && self->updatesAlertController_ == alert.lock()) self->updatesAlertController_ = nullptr;
  });
  if (context_ && !loadingView_) downloadPurchasable(context_->publication(), LXReaderDownloadReasonUpdate);
}

// A dismissed updates alert stays silent until didChangeToContext lifts the flag for the next
// context.
void LXReaderViewController::readerAlertControllerDidDismiss(LXReaderAlertController& controller) {
  if (&controller != updatesAlertController_.get()) return;
  updatesAlertController_ = nullptr;
  flags_.updatesAlertDisabled = true;
}
