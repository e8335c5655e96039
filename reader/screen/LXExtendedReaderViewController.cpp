// The app's reader screen: creation, binding to a works and its stores, the
// reading session, notifications, downloads and the screens linked from it.
#include "reader/screen/LXExtendedReaderViewController.h"

#include <cmath>
#include <utility>

#include "app/LXAPISessionTeleport.h"
#include "app/LXAppContext.h"
#include "app/LXConf.h"
#include "app/LXFileManager.h"
#include "app/LXFileRouter.h"
#include "app/LXNeighbours.h"
#include "data/LXDownloadManager.h"
#include "data/LXLocalShelfManager.h"
#include "data/LXSyncManager.h"
#include "data/LXWorksCover.h"
#include "foundation/HVKLogger.h"
#include "foundation/ZKDeviceModel.h"
#include "platform/dispatch/Clock.h"
#include "platform/dispatch/MainThread.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/AppNotifications.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIReferenceLibraryViewController.h"
#include "reader/core/chapter/LXChapter.h"
#include "reader/core/chapter/LXReaderQorChapterCache.h"
#include "reader/screen/LXExtendedReaderHost.h"
#include "reader/screen/LXNotesScreen.h"
#include "reader/screen/LXReaderViewControllerAnimatedTransitioning.h"
#include "ui/alerts/LXSimpleProgressHUD.h"
#include "ui/controllers/ZKViewControllerAdditions.h"
#include "ui/widgets/LXNumberConversion.h"

namespace {

// The shelf item's access date is saved a moment after the book opens, off the opening's path.
constexpr double kAccessDateSaveDelay = 0.6;
// Closing the book after this long of reading may ask for a rating.
constexpr double kRatingPromptReadingSeconds = 300.0;
// Observed with the application as its sender, so the same name posted by another object is
// ignored.
constexpr const char* kApplicationWillScavengeNotification = "LXApplicationWillScavengeNotification";
// Looked up in the sign-in notification: true makes didSignIn leave the reader, false makes it
// bind the works again, and a missing value makes it do nothing.
constexpr const char* kMigrationDidCancelUserInfoKey = "LXAppContextMigrationDidCancelUserInfoKey";

// Fetched from the app context at each use and possibly null, so every caller checks it before
// use.
Ref<LXLocalShelfManager> shelfManager() { return LXAppContext::sharedContext()->shelfManager(); }

}  // namespace

// Callers save the progress first where they have any, so that the synchronization can already
// include it. Without a sync manager this does nothing.
void LXExtendedReaderViewController::synchronizeUserData() {
  if (Ref<LXSyncManager> sync = LXAppContext::sharedContext()->syncManager()) sync->synchronize();
}

// The wiring is done here and not in the constructor because it needs shared and weak references
// to the controller, which exist only once make_shared has returned. An instance made directly
// would have no data source, delegate or observers.
Ref<LXExtendedReaderViewController> LXExtendedReaderViewController::create() {
  auto controller = std::make_shared<LXExtendedReaderViewController>();
  lx_reader_setAnimatedTransitioningType(*controller, LXReaderViewControllerAnimatedTransitioningTypeReader);
  // The controller serves as its own data source and delegate; the readerViewController callbacks
  // further down arrive through this.
  controller->setDataSource(controller);
  controller->setDelegate(controller);
  controller->observeNotifications();
  return controller;
}

// The router gets create as its factory, so a reader opened by a route is wired in the same way as
// one made in code.
void LXExtendedReaderViewController::registerWithRouter() {
  LXNeighbours::registerClass(kClassName, [] { return create(); });
}

LXExtendedReaderViewController::LXExtendedReaderViewController() = default;

LXExtendedReaderViewController::~LXExtendedReaderViewController() {
  // The observers were registered with this raw pointer as their key and have to go before the
  // address becomes invalid. The timer is stopped as well, since a run loop can hold a scheduled
  // timer beyond its owner's life.
  NSNotificationCenter::defaultCenter()->removeObserver(this);
  if (progressAutosavingTimer_) progressAutosavingTimer_->invalidate();
}

void LXExtendedReaderViewController::observeNotifications() {
  NSNotificationCenter& center = *NSNotificationCenter::defaultCenter();
  Weak<LXExtendedReaderViewController> weak = weakSelfAs<LXExtendedReaderViewController>();
  // Registers one handler through a weak reference: a notification that arrives while the
  // controller is going away finds nothing to lock and is dropped. The handler gets the controller
  // as an argument, so no lambda below has to capture it.
  auto on = [&](const char* name, const void* sender,
                std::function<void(LXExtendedReaderViewController&, const Ref<NSNotification>&)> call) {
    center.addObserver(
        this,
        [weak, call](const Ref<NSNotification>& notification) {
          if (Ref<LXExtendedReaderViewController> self = weak.lock()) call(*self, notification);
        },
        name, sender);
  };
  const void* application = UIApplication::sharedApplication().get();
  on(UIApplicationDidBecomeActiveNotification, application, [](auto& self, auto&) { self.applicationDidBecomeActive(); });
  on(UIApplicationWillResignActiveNotification, application,
     [](auto& self, auto&) { self.applicationWillResignActive(); });
  on(kApplicationWillScavengeNotification, application, [](auto& self, auto&) { self.applicationWillScavenge(); });
  // A null sender accepts these from anyone. They may concern another works, so
  // downloadNotification compares the works id before it acts.
  for (const char* name : {LXDownloadDidRetrieveManifestNotification, LXDownloadDidFailNotification,
                           LXDownloadDidFinishNotification})
    on(name, nullptr, [](auto& self, auto& notification) { self.downloadNotification(notification); });
  for (const char* name : {LXTeleportDidAddReview, LXTeleportDidRemoveReview})
    on(name, nullptr, [](auto& self, auto& notification) {
      // Reviews and subscriptions of other works are filtered out here, before a reload is
      // started.
      if (self.isAboutThisWorks(notification, "worksID")) self.reloadUserRating();
    });
  on(LXTeleportDidPurchase, nullptr, [](auto& self, auto& notification) { self.purchaseNotification(notification); });
  for (const char* name : {LXTeleportDidSubscribe, LXTeleportDidUnsubscribe})
    on(name, nullptr, [](auto& self, auto& notification) {
      if (self.isAboutThisWorks(notification, "worksID")) self.reloadSubscriptionStatus();
    });
  // The change of session comes before the sign-in handling in effect: apiSessionDidChange stores
  // the page that didSignIn later takes.
  on(LXAppContextDidChangeAPISessionNotification, nullptr, [](auto& self, auto&) { self.apiSessionDidChange(); });
  on(LXAppContextDidSignInNotification, LXAppContext::sharedContext().get(),
     [](auto& self, auto& notification) { self.didSignIn(notification); });
}

// Tells whether the id under the key names the bound works. A missing id or one that is neither
// number nor string does not match, and neither does an id of 0 while no works is bound, because 0
// stands for none.
bool LXExtendedReaderViewController::isAboutThisWorks(const Ref<NSNotification>& notification, const char* key) const {
  const Value* id = notification->userInfo().find(key);
  if (!id || (!id->isNumber() && !id->isString())) return false;
  const uint64_t works = worksID();
  return works != 0 && lx_unsignedLongLongValue(*id) == works;
}

// --- Binding

Ref<LXExtendedReaderContext> LXExtendedReaderViewController::extendedContext() const {
  // Gives null both when nothing is bound and when the bound context is of another kind, so one
  // check by the caller covers both cases.
  return std::dynamic_pointer_cast<LXExtendedReaderContext>(context());
}

// Answers 0 when there is no context or it has no works; callers use that as the test for an
// unbound reader.
uint64_t LXExtendedReaderViewController::worksID() const {
  Ref<LXExtendedReaderContext> context = extendedContext();
  return context && context->works() ? context->works()->ID() : 0;
}

// Makes a new context even when the id is unchanged. The stores are not opened here but in
// willChangeToContext.
void LXExtendedReaderViewController::setWorksID(uint64_t worksID) {
  setContext(LXExtendedReaderContext::contextWithWorksID(worksID));
}

// Ties the stores to the context: a null context drops them all, an installed works opens its own.
// A context of another kind leaves them as they are.
void LXExtendedReaderViewController::willChangeToContext(const Ref<LXReaderContext>& context) {
  LXReaderViewController::willChangeToContext(context);
  auto extended = std::dynamic_pointer_cast<LXExtendedReaderContext>(context);
  if (!context) {
    setStores(nullptr, nullptr, nullptr, nullptr);
    return;
  }
  // A works still downloading keeps the stores it had; the finished download binds again.
  if (extended && extended->works() && extended->works()->status() == LXWorksStatusInstalled)
    lx_bootstrapUserDataManagersWithContext(extended);
}

// Opens the four stores of one works and links them to this reader. The context must have a works,
// which both callers have checked together with its installed status.
void LXExtendedReaderViewController::lx_bootstrapUserDataManagersWithContext(
    const Ref<LXExtendedReaderContext>& context) {
  const uint64_t id = context->works()->ID();
  Ref<LXLocalShelfManager> shelf = shelfManager();
  // The result is null when there is no shelf or the shelf gives another kind of context; the
  // links back to the reader are then left out, but the progress, bookmark and annotation stores
  // are still opened.
  auto works = shelf ? std::dynamic_pointer_cast<LXWorksContext>(shelf->worksContextWithWorksID(id)) : nullptr;
  if (works) {
    // The works context needs the reader context to turn locations into text, as sharing a passage
    // does.
    works->setReaderContext(context);
    works->setReaderViewController(weakSelfAs<LXExtendedReaderViewController>());
  }
  Ref<LXLocalBookmarkManager> bookmarks = LXLocalBookmarkManager::managerWithWorksID(id);
  bookmarks->addDataSource(works);
  Ref<LXLocalAnnotationManager> annotations = LXLocalAnnotationManager::managerWithWorksID(id);
  annotations->addDataSource(works);
  setStores(LXProgressManager::managerWithWorksID(id), works, bookmarks, annotations);
}

void LXExtendedReaderViewController::setStores(Ref<LXProgressManager> progress, Ref<LXWorksContext> works,
                                               Ref<LXLocalBookmarkManager> bookmarks,
                                               Ref<LXLocalAnnotationManager> annotations) {
  // The link back is cut only when the works context really changes. Binding the same works again
  // has just set that link before this call, and clearing it without the comparison would undo it.
  if (worksContext_ && worksContext_ != works) worksContext_->setReaderViewController({});
  // The old stores are released outside the lock.
  Ref<LXProgressManager> oldProgress = std::move(progressManager_);
  Ref<LXWorksContext> oldWorks = std::move(worksContext_);
  Ref<LXLocalBookmarkManager> oldBookmarks = std::move(localBookmarkManager_);
  Ref<LXLocalAnnotationManager> oldAnnotations = std::move(localAnnotationManager_);
  // The guard is declared after the four old pointers and so is destroyed before them: the mutex
  // is already released when the old stores lose these references.
  std::lock_guard lock(storesMutex_);
  progressManager_ = std::move(progress);
  worksContext_ = std::move(works);
  localBookmarkManager_ = std::move(bookmarks);
  localAnnotationManager_ = std::move(annotations);
}

// Returns a copy of the pointer made under the mutex, so the caller keeps the works context alive
// even if setStores replaces it right afterwards.
Ref<LXWorksContext> LXExtendedReaderViewController::sharedWorksContext() const {
  std::lock_guard lock(storesMutex_);
  return worksContext_;
}

Ref<LXLocalAnnotationManager> LXExtendedReaderViewController::sharedAnnotationStore() const {
  std::lock_guard lock(storesMutex_);
  return localAnnotationManager_;
}

void LXExtendedReaderViewController::contextDidEncounterMalformedCacheForChapterAtIndex(uint64_t chapterIndex) {
  // The index is checked because chapterAtIndex is asked next. The damaged cache is evicted before
  // the base class is told, so that its handling does not meet the same entry again.
  if (Ref<LXReaderContext> context = this->context(); context && chapterIndex < context->numberOfChapters())
    if (Ref<LXReaderQorChapterCache> cache = LXReaderQorChapterGetCache(context->chapterAtIndex(chapterIndex)))
      cache->evict();
  LXReaderViewController::contextDidEncounterMalformedCacheForChapterAtIndex(chapterIndex);
}

void LXExtendedReaderViewController::readerViewControllerDidFinishLoading(LXReaderViewController&) {
  // The download just installed files the old context read before they were there.
  setContext(LXExtendedReaderContext::contextWithWorksID(worksID()));
}

// --- View lifecycle

void LXExtendedReaderViewController::viewWillAppear(bool animated) {
  Ref<LXConf> conf = LXAppContext::sharedContext()->conf();
  // Without a configuration the idle timer stays enabled, so the device may lock by itself as
  // usual.
  setIdleTimerDisabledDuringReading(conf && conf->isAutoLockDisabledInReader());
  LXReaderViewController::viewWillAppear(animated);
  // Bookmarks, underlines and annotations may have changed while another screen was in front, such
  // as the notes list, so they are read again at each appearance.
  reloadBookmarks();
  reloadUnderlines();
  reloadAnnotations();
  // prefersStatusBarHidden reads this flag, so it has to be set before the update is requested.
  shouldControlStatusBarHidden_ = true;
  setNeedsStatusBarAppearanceUpdate();
}

void LXExtendedReaderViewController::viewWillDisappear(bool animated) {
  LXReaderViewController::viewWillDisappear(animated);
  // The progress is written before synchronizeUserData at the end, so the position just reached
  // can go out with this synchronization.
  lx_saveProgress();
  LXSimpleProgressHUD::dismiss();
  synchronizeUserData();
}

void LXExtendedReaderViewController::viewDidDisappear(bool animated) {
  LXReaderViewController::viewDidDisappear(animated);
  // Cleared only after the view has gone, so the answer about the status bar does not change
  // during the transition.
  shouldControlStatusBarHidden_ = false;
}

bool LXExtendedReaderViewController::prefersStatusBarHidden() const {
  // The bar is hidden only when the base class wants it hidden and this screen is in control;
  // either one alone leaves it visible.
  if (!LXReaderViewController::prefersStatusBarHidden()) return false;
  return shouldControlStatusBarHidden_;
}

// --- Reading session

std::string LXExtendedReaderViewController::lx_trackingEventNameWithWorks(const Ref<LXWorks>& works) {
  // The start and the end of a session both take their event name from here, so the two match. A
  // null works counts as an ordinary one.
  return works && works->isComposite() ? "openColumn" : "openWorks";
}

// A null works gives an empty dictionary, not a null value.
Value LXExtendedReaderViewController::lx_trackingInfoWithWorks(const Ref<LXWorks>& works) const {
  Value info = Value::Dictionary{};
  if (!works) return info;
  info.set("is_gift", Value(works->isGift()));
  info.set("is_full", Value(works->isFullVersion()));
  info.set("is_purchased", Value(works->isOwned()));
  info.set("works_id", Value(works->ID()));
  return info;
}

// Opens a reading session: it notes the access date and start time, shows what the route or the
// first session asks for, announces the activity to the system and fetches the column id and
// cover. readerViewControllerDidFinishReading takes most of this down again, so state added here
// needs its counterpart there.
void LXExtendedReaderViewController::readerViewControllerWillStartReading(LXReaderViewController&) {
  Ref<LXExtendedReaderContext> context = extendedContext();
  if (!context || !context->works()) return;
  Ref<LXWorks> works = context->works();
  // Stays null for a works that is not on the shelf; the uses below allow for that.
  Ref<LXLocalShelfItem> item;
  if (Ref<LXLocalShelfManager> shelf = shelfManager())
    if ((item = shelf->itemWithPublicationID(works->ID()))) {
      // The date changes in memory at once and is saved by the timer. The timer's block holds the
      // shelf and the item themselves, so the save does not depend on the reader still being open
      // 0.6 seconds later. The common modes let it fire while the user is scrolling, too.
      item->setAccessDate(Date::now());
      RunLoop::main()->addTimer(NSTimer::create(kAccessDateSaveDelay, false,
                                                [shelf, item](const Ref<NSTimer>&) { shelf->updateItem(item); }),
                                kRunLoopCommonModes);
    }
  absoluteTimeWhenStartReading_ = Clock::currentTime();
  // Set before the cover is requested, because the cover's callback drops its image when no
  // session is active.
  readingSessionActive_ = true;
  LXAnalytics::beginEventWithName(lx_trackingEventNameWithWorks(works), lx_trackingInfoWithWorks(works),
                                  LXAppContext::sharedContext());
  // The route's parameters were kept by setParams for this moment, as the annotation can be shown
  // only once reading starts.
  if (const Value* annotation = routerParams_.isDictionary() ? routerParams_.find("annotation") : nullptr)
    presentAnnotationFromRoute(*annotation);
  if (isViewLoaded())
    LXExtendedReaderIntroductionView::presentIfNeeded(*view(), static_cast<uint64_t>(context->themeStyleType()),
                                                      introductionView_);
  if (zk_isSystemVersionAtLeast("8.0")) {
    // An activity left from an earlier session is ended before its reference is overwritten.
    if (userActivity_) userActivity_->invalidate();
    userActivity_ = NSUserActivity::create(NSBundle::mainBundle()->bundleIdentifier() + ".activity-reading");
    if (item) userActivity_->setTitle(item->title());
    // The id is 0 when the works is not on the shelf; the web address below is set in either case.
    userActivity_->setUserInfo(Value::dictionary({{"publicationID", Value(item ? item->publicationID() : 0)}}));
    userActivity_->setWebpageURL(works->webReaderURL());
    userActivity_->becomeCurrent();
  }
  Weak<LXExtendedReaderViewController> weak = weakSelfAs<LXExtendedReaderViewController>();
  Weak<LXWorks> weakWorks = works;
  // Guards the late answers below: it gives the controller only if that still exists and still
  // shows the same works. Ids are compared, not objects, because the context may have been
  // replaced for the same works in the meantime. Both captures are weak, so a slow request keeps
  // neither the reader nor the works alive.
  auto stillBound = [weak, weakWorks]() -> Ref<LXExtendedReaderViewController> {
    Ref<LXExtendedReaderViewController> self = weak.lock();
    Ref<LXExtendedReaderContext> bound = self ? self->extendedContext() : nullptr;
    Ref<LXWorks> works = weakWorks.lock();
    if (!bound || !works || !bound->works() || bound->works()->ID() != works->ID()) return nullptr;
    return self;
  };
  if (context->publication()->isCompositePublication())
    if (Ref<LXAPISession> session = LXAppContext::sharedContext()->apiSession())
      Teleport::getColumnIDWithWorksID(session, works->ID(), [stillBound](uint64_t columnID) {
        // An id of 0 is not stored, so the value that stood before remains.
        if (Ref<LXExtendedReaderViewController> self = stillBound(); self && columnID != 0) self->columnID_ = columnID;
      });
  lx_loadCoverImageForWorks(works, [stillBound](Ref<UIImage> cover) {
    // The session is checked as well as the works: the end of reading clears the cover, and an
    // image arriving after that would otherwise put it back.
    if (Ref<LXExtendedReaderViewController> self = stillBound(); self && cover && self->readingSessionActive_)
      self->publicationCoverImage_ = std::move(cover);
  });
  _scheduleProgressAutosavingTimer();
}

// Ends what the start opened. It needs the works that was being read for the event's name and
// details, so the context must still be bound when this is called.
void LXExtendedReaderViewController::readerViewControllerDidFinishReading(LXReaderViewController&) {
  Ref<LXExtendedReaderContext> context = extendedContext();
  if (!context || !context->works()) return;
  Ref<LXWorks> works = context->works();
  LXAnalytics::endEventWithName(lx_trackingEventNameWithWorks(works), lx_trackingInfoWithWorks(works),
                                LXAppContext::sharedContext());
  Ref<LXExtendedReaderHost> host = LXExtendedReaderHost::shared();
  // The rating question needs a reader that no other controller presents, a recorded start time
  // and at least 300 seconds of reading. With a start at 1000, closing at 1299 does not ask and
  // closing at 1300 may. The host is asked last, only after the other conditions hold.
  if (!presentingViewController() && absoluteTimeWhenStartReading_ >= 2.220446049250313e-16 &&
      Clock::currentTime() - absoluteTimeWhenStartReading_ >= kRatingPromptReadingSeconds &&
      host->shouldPresentAppStoreReviewAlert())
    host->presentAppStoreReviewAlert(*this);
  // Cleared before the cover is dropped below, so that a cover still loading is refused when it
  // arrives.
  readingSessionActive_ = false;
  if (zk_isSystemVersionAtLeast("8.0") && userActivity_) {
    userActivity_->invalidate();
    userActivity_ = nullptr;
  }
  // Goes back to all ones, so that the column id of this works is not carried into the next
  // session.
  columnID_ = ~uint64_t{0};
  publicationCoverImage_ = nullptr;
  _invalidateProgressAutosavingTimer();
}

// --- Notifications

void LXExtendedReaderViewController::applicationDidBecomeActive() { _scheduleProgressAutosavingTimer(); }

// The autosave timer stops while the app is inactive, so the position is saved once by hand;
// applicationDidBecomeActive schedules the timer again.
void LXExtendedReaderViewController::applicationWillResignActive() {
  _invalidateProgressAutosavingTimer();
  lx_saveProgress();
  synchronizeUserData();
}

// Saves and synchronizes as on resigning, but leaves the autosave timer alone.
void LXExtendedReaderViewController::applicationWillScavenge() {
  lx_saveProgress();
  synchronizeUserData();
}

// Moves the open book from one user's stores to the other's without replacing the context. If the
// works is not installed, the stores stay empty after this.
void LXExtendedReaderViewController::apiSessionDidChange() {
  Ref<LXExtendedReaderContext> context = extendedContext();
  if (!context) return;
  // The page is recorded before the context is purged, while the location can still be worked out.
  // didSignIn uses it when it binds the works again.
  locationAtSessionChange_ = externalLocation();
  context->purge();
  // The stores belonged to the previous user's database: open this user's.
  setStores(nullptr, nullptr, nullptr, nullptr);
  // The highlighted annotation came from the store just dropped, so it must not outlive it here.
  setCurrentHighlightedAnnotation(nullptr);
  if (context->works() && context->works()->status() == LXWorksStatusInstalled)
    lx_bootstrapUserDataManagersWithContext(context);
}

// Handles a sign-in that reports on a migration. Without a number or a boolean under the key, the
// notification is ignored and the remembered page is kept.
void LXExtendedReaderViewController::didSignIn(const Ref<NSNotification>& notification) {
  const Value* declined = notification->userInfo().find(kMigrationDidCancelUserInfoKey);
  if (!declined || (!declined->isNumber() && !declined->isBool())) return;
  // Takes the page and clears it in one step, so it serves one sign-in at most, even if the reader
  // closes in the next lines.
  std::optional<LXReaderExternalLocation> page = std::exchange(locationAtSessionChange_, std::nullopt);
  if (declined->asBool()) {
    popOrDismiss(*this);
    return;
  }
  // The anonymous user's files now live in the account's home: the works read
  // before the move would find none of them.
  if (worksID() == 0) return;
  // Put in place before the new context is bound, so the position is already available while the
  // reader loads.
  locationBeforeMove_ = page;
  setContext(LXExtendedReaderContext::contextWithWorksID(worksID()));
}

// The match implies a works id other than 0, which in turn means that a context and a works are
// bound. That is why both are used below without a check.
void LXExtendedReaderViewController::downloadNotification(const Ref<NSNotification>& notification) {
  if (!isAboutThisWorks(notification, LXDownloadWorksIDUserInfoKey)) return;
  Ref<LXExtendedReaderContext> context = extendedContext();
  // The works was loaded before these files arrived and is marked to load its data afresh before
  // reloadMeta or a loading view reads from it.
  context->works()->setNeedsBootstrap();
  // Null when the notification carries no progress or an object of another type.
  auto progress = std::dynamic_pointer_cast<NSProgress>(notification->userObject(LXDownloadProgressUserInfoKey));
  const std::string& name = notification->name();
  // At this stage just the manifest is there, so the metadata is refreshed and the loading state
  // is left untouched.
  if (name == LXDownloadDidRetrieveManifestNotification) {
    reloadMeta();
    return;
  }
  // The manifest case has already returned, so of the three observed names only failure and finish
  // reach this choice.
  const char* loading = name == LXDownloadDidFailNotification ? LXReaderLoadingProgressDidFailNotification
                                                              : LXReaderLoadingProgressDidFinishNotification;
  // Passes the result on in the reader's own terms, with the download's progress attached so that
  // a loading view can tell which download is meant.
  NSNotificationCenter::defaultCenter()->postNotificationName(loading, progress);
  if (name != LXDownloadDidFinishNotification) return;
  // Without a loading view nobody reports the end of loading: the context read
  // the works before the download replaced its files, so bind a fresh one.
  Weak<LXExtendedReaderViewController> weak = weakSelfAs<LXExtendedReaderViewController>();
  auto rebind = [weak] {
    Ref<LXExtendedReaderViewController> self = weak.lock();
    // When a loading view is present, readerViewControllerDidFinishLoading binds the fresh
    // context; doing it here as well would load the works twice. The test runs inside the block,
    // so it sees the state at the time of binding.
    if (self && !self->loadingView() && self->worksID() != 0)
      self->setContext(LXExtendedReaderContext::contextWithWorksID(self->worksID()));
  };
  if (isMainThread()) rebind();
  else DispatchQueue::main()->async(rebind);
}

// The id sent with a purchase can be that of the whole works or of a single package in a column,
// and the two cases complete different purchasables.
void LXExtendedReaderViewController::purchaseNotification(const Ref<NSNotification>& notification) {
  const Value* id = notification->userInfo().find("worksID");
  Ref<LXExtendedReaderContext> context = extendedContext();
  if (!id || !context || !context->works()) return;
  const uint64_t purchased = lx_unsignedLongLongValue(*id);
  auto publication = std::dynamic_pointer_cast<LXWorksPublication>(context->publication());
  const bool composite = context->publication()->isCompositePublication();
  if (purchased == worksID()) {
    // Buying a whole column also subscribes to it, which is done before the purchase is marked
    // complete.
    if (composite) readerViewControllerDidSubscribe(*this);
    completePurchasingPurchasable(context->publication());
    return;
  }
  if (!composite || !publication) return;
  // From here on the purchase may be one chapter of this column. It is looked for in the
  // manifest's package list; a missing or malformed list ends the search without any change.
  Ref<const Value> manifest = context->works()->manifest();
  const Value* packages = manifest ? manifest->find("packages") : nullptr;
  if (!packages || !packages->isArray()) return;
  const Value::Array& list = packages->arrayItems();
  for (size_t i = 0; i < list.size(); ++i) {
    const Value* packageID = list[i].isDictionary() ? list[i].find("id") : nullptr;
    if (!packageID || lx_unsignedLongLongValue(*packageID) != purchased) continue;
    // The position in the manifest is not the position in the reader: the third package has index
    // 2 here and must be converted first. The result is compared with the chapter count before it
    // is used.
    const uint64_t logical = publication->convertIndexOfChapterToLogical(i);
    if (logical < context->numberOfChapters()) completePurchasingPurchasable(context->chapterAtIndex(logical));
    // The first package with the id settles the matter, even when it has no chapter in the reader.
    return;
  }
}

// --- Route entry and downloads

void LXExtendedReaderViewController::setParams(const Ref<LXRouteQueryDictionary>& params) {
  // Null parameters go on as an empty value, which the other overload treats as a route without a
  // works.
  if (!params) return setParams(Value());
  Value flat = params->dictionaryByRemovingMultipleValues();
  // The router keeps an array's items as the key's list: a location given as
  // its five numbers comes back whole, not as its chapter alone.
  if (const Value::Array* location = params->objectListForKey("location"); location && location->size() > 1)
    flat.set("location", Value(*location));
  // An array item count of one is left to the flattened value, so a location written as a single
  // comma-separated string arrives as a string and is parsed later.
  setParams(flat);
}

namespace {

}  // namespace

// Reads a location given as an array or as text and accepts it only whole: the text 3,12,0,12,40
// gives those five numbers in that order, while 3,12 has two fields and gives nothing. The caller
// then opens the works without a location.
std::optional<LXReaderExternalLocation> LXExtendedReaderRouteLocation(const Value& params) {
  const Value* value = params.isDictionary() ? params.find("location") : nullptr;
  if (!value) return std::nullopt;
  Value::Array fields;
  if (value->isArray()) fields = value->arrayItems();
  else if (value->isString()) {
    // From an address: "C,B,O,B2,O2".
    const std::string& text = value->string();
    size_t start = 0;
    // Equality is allowed so that a trailing comma yields an empty last field. The text 1,2,3,4,
    // thus has five fields and fails the digit test below, instead of passing for four. After the
    // last field the start moves past the size and the loop ends.
    while (start <= text.size()) {
      size_t comma = text.find(',', start);
      if (comma == std::string::npos) comma = text.size();
      fields.push_back(Value(text.substr(start, comma - start)));
      start = comma + 1;
    }
  }
  if (fields.size() != 5) return std::nullopt;
  uint64_t numbers[5];
  for (size_t i = 0; i < 5; ++i) {
    const Value& field = fields[i];
    if (field.isString()) {
      const std::string& text = field.string();
      // Signs, spaces and letters are all refused here, so the conversion sees digits only.
      if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
      numbers[i] = lx_unsignedLongLongValue(text);
    } else if (field.isUInt() || (field.isInt() && field.asInt64() >= 0)) {
      numbers[i] = field.asUInt64();
    } else {
      // A negative number, a fraction or a value of another type rejects the entire location; no
      // field is replaced by a default.
      return std::nullopt;
    }
  }
  return LXReaderExternalLocation{numbers[0], numbers[1], numbers[2], numbers[3], numbers[4]};
}

namespace {

// Reads an id leniently, in contrast to the location: a missing key, another type or a negative
// number gives 0, which the caller treats as not given. So -1 does not turn into a huge unsigned
// id.
uint64_t routeUnsigned(const Value& params, const char* key) {
  const Value* value = params.isDictionary() ? params.find(key) : nullptr;
  if (!value || !(value->isNumber() || value->isString())) return 0;
  if (value->isNumber() && value->asDouble() < 0) return 0;
  return lx_unsignedLongLongValue(*value);
}

}  // namespace

void LXExtendedReaderViewController::setParams(const Value& params) {
  // Kept before the check below, since the start of reading looks here for an annotation.
  routerParams_ = params;
  const uint64_t worksID = routeUnsigned(params, "worksID");
  // Works 0 is nobody's: a route without a works opens nothing.
  if (worksID == 0) {
    HVKLogger::sharedLogger()->logWithLevel(4, "--- LXExtendedReaderViewController: no works id in the route.");
    return;
  }
  // The context is created first and bound at the end, so the route can be compared with the
  // chapters present on the device.
  Ref<LXExtendedReaderContext> context = LXExtendedReaderContext::contextWithWorksID(worksID);
  const uint64_t chapters = context->numberOfChapters();
  const std::optional<LXReaderExternalLocation> location = LXExtendedReaderRouteLocation(params);
  // Chapter indexes start at 0: with 10 chapters, 9 is the last valid one and 10 is out of range.
  const bool outOfRange = location && location->chapterIndex >= chapters;
  const uint64_t chapterID = routeUnsigned(params, "chapterID");
  // A chapter id of 0 means the route names none; a negative index means the installed works does
  // not list that package.
  const bool unknownChapter = chapterID != 0 && context->works()->indexWithPackageID(chapterID) < 0;
  // Either case suggests that the local copy lacks the chapter asked for, so the works is
  // downloaded again. This happens before the context is bound, so that the reader can already
  // find the running download through the method below.
  if (outOfRange || unknownChapter)
    if (Ref<LXDownloadManager> downloads = LXAppContext::sharedContext()->downloadManager())
      downloads->downloadWorksWithID(worksID);
  setContext(context);
  HVKLogger::sharedLogger()->logWithLevel(7, "--- LXExtendedReaderViewController: set works id to %llu.",
                                          static_cast<unsigned long long>(worksID));
}

// The optional returned here always holds a value; a null progress inside it says that there is
// nothing to wait for.
std::optional<Ref<NSProgress>> LXExtendedReaderViewController::pendingDownloadingProgressInReaderViewController(
    LXReaderViewController&) {
  Ref<LXDownloadManager> downloads = LXAppContext::sharedContext()->downloadManager();
  const uint64_t id = worksID();
  if (!downloads || id == 0 || !downloads->isDownloadingWorksWithID(id)) return Ref<NSProgress>();
  Ref<NSProgress> progress = downloads->downloadingProgressWithWorksID(id);
  // The manager lets a run go a moment after its progress finished: a loading
  // view bound to it then would wait for a change that never comes.
  if (progress && progress->isFinished()) return Ref<NSProgress>();
  return progress;
}

// Downloads the whole works again, whichever purchasable was named. What is recorded locally for
// each package is cleared first, so the new run does not find the old state. The result is null
// without a works or a download manager.
Ref<NSProgress> LXExtendedReaderViewController::readerViewControllerDidDownloadPurchasable(
    LXReaderViewController&, const Ref<LXReaderQorPurchasable>&, uint64_t) {
  Ref<LXExtendedReaderContext> context = extendedContext();
  if (!context || !context->works()) return nullptr;
  const uint64_t id = context->works()->ID();
  if (Ref<LXFileManager> files = LXAppContext::sharedContext()->fileManager()) {
    const Ref<LXFileRouter>& router = files->router();
    for (const Value& packageID : context->works()->arrayOfPackageIDs()) {
      const uint64_t chapter = lx_unsignedLongLongValue(packageID);
      std::optional<std::string> partial = router->contentDownloadPathForWorksID(id, chapter);
      // Three entries per package are removed: the content's version, the version kept beside the
      // partial download under its path plus .ver, and the cache. A path the router cannot give is
      // skipped.
      for (const std::optional<std::string>& path :
           {router->contentVersionPathForWorksID(id, chapter),
            partial ? std::optional<std::string>(*partial + ".ver") : std::nullopt,
            router->cachePathForWorksID(id, chapter)})
        if (path) files->removeItemAtPath(*path);
    }
  }
  // The context drops what it has already loaded before the download starts to replace the files.
  context->purge();
  Ref<LXDownloadManager> downloads = LXAppContext::sharedContext()->downloadManager();
  return downloads ? downloads->downloadWorksWithID(id) : nullptr;
}

// --- Purchases, reviews and linked screens

uint64_t LXExtendedReaderViewController::lx_portStyle() const {
  // Theme style 1 is dark and gives 1; the others, and a reader without a context, give 0. This is
  // the number most routes take as their style.
  Ref<LXReaderContext> context = this->context();
  return context && context->themeStyleType() == 1 ? 1 : 0;
}

// The same choice in the kit's numbering, 2 for dark and 1 otherwise. The two are not
// interchangeable: a dark 1 from lx_portStyle would mean light here.
uint64_t LXExtendedReaderViewController::lx_kitThemeStyle() const {
  Ref<LXReaderContext> context = this->context();
  return context && context->themeStyleType() == 1 ? 2 : 1;
}

namespace {

// The chapter a purchasable names; 0 for the works itself.
uint64_t purchasableChapterID(const Ref<LXReaderQorPurchasable>& purchasable) {
  auto chapter = std::dynamic_pointer_cast<LXChapter>(purchasable);
  return chapter ? chapter->chapterID() : 0;
}

}  // namespace

// Only opens the sheet. The reader itself changes when the purchase is announced and
// purchaseNotification handles it.
void LXExtendedReaderViewController::readerViewControllerDidPurchasePurchasable(
    LXReaderViewController&, const Ref<LXReaderQorPurchasable>& purchasable) {
  // The purchase sheet lives in a later layer; it is reached by its route.
  LXExtendedReaderHost::shared()->showRoute(
      *this, "/purchase/",
      Value::dictionary({{"worksID", Value(worksID())},
                         {"chapterID", Value(purchasableChapterID(purchasable))},
                         {"darkOverlay", Value(lx_portStyle() == 1)}}),
      LXExtendedReaderHost::Presentation::Present);
}

// Also called by purchaseNotification after a whole column was bought. It needs a session and a
// bound works and otherwise does nothing.
void LXExtendedReaderViewController::readerViewControllerDidSubscribe(LXReaderViewController&) {
  Ref<LXAPISession> session = LXAppContext::sharedContext()->apiSession();
  if (!session || worksID() == 0) return;
  Weak<LXExtendedReaderViewController> weak = weakSelfAs<LXExtendedReaderViewController>();
  Teleport::subscribeWorksWithID(
      session, worksID(),
      [weak](const Ref<LXAPITask>&, const Ref<NSHTTPURLResponse>&, const Value&) {
        if (Ref<LXExtendedReaderViewController> self = weak.lock()) self->reloadSubscriptionStatus();
      },
      [weak](const Ref<LXAPITask>&, const Ref<NSError>&, const Ref<NSHTTPURLResponse>&, const Value&) {
        Ref<LXExtendedReaderViewController> self = weak.lock();
        if (!self) return;
        // The status is reloaded after a failure too, so the screen goes back to the real state,
        // and only then is the error shown.
        self->reloadSubscriptionStatus();
        LXSimpleProgressHUD::showErrorWithStatus(
            NSBundle::mainBundle()->localizedStringForKey("Failed to subscribe", "", "LXReaderCore"),
            static_cast<ZKThemeStyle>(self->lx_kitThemeStyle()));
      });
}

void LXExtendedReaderViewController::readerViewControllerDidClickRatingView(LXReaderViewController&) {
  presentReviewViewController();
}

void LXExtendedReaderViewController::readerViewControllerDidRateWithValue(LXReaderViewController&, float value) {
  presentWriteReviewViewControllerWithRating(value);
}

void LXExtendedReaderViewController::presentReviewViewController() {
  Ref<LXExtendedReaderContext> context = extendedContext();
  // A review id of 0 means there is no review to show. Writing one, below, has the opposite
  // condition.
  if (!context || context->reviewID() == 0) return;
  LXExtendedReaderHost::shared()->showRoute(
      *this, "/review/",
      Value::dictionary({{"id", Value(context->reviewID())},
                         {"worksID", Value(worksID())},
                         {"title", Value(context->works()->title().value_or(""))},
                         {"style", Value(lx_portStyle())}}),
      LXExtendedReaderHost::Presentation::Present);
}

void LXExtendedReaderViewController::presentWriteReviewViewControllerWithRating(float value) {
  Weak<LXExtendedReaderViewController> weak = weakSelfAs<LXExtendedReaderViewController>();
  // The login may take a while and change the user, so the reader and its context are looked up
  // inside the callback. The review id is tested there too, because a review may have become known
  // by then.
  LXExtendedReaderHost::shared()->ensureLogin(*this, [weak, value] {
    Ref<LXExtendedReaderViewController> self = weak.lock();
    Ref<LXExtendedReaderContext> context = self ? self->extendedContext() : nullptr;
    if (!context || context->reviewID() != 0) return;
    // Stars: halves away from zero.
    const double stars = std::round(static_cast<double>(value) * 5.0);
    // Negative, infinite and undefined results become 0 before the cast, since converting such a
    // double to an unsigned integer has no defined result.
    const uint64_t rating = std::isfinite(stars) && stars > 0 ? static_cast<uint64_t>(stars) : 0;
    LXExtendedReaderHost::shared()->showRoute(
        *self, "/review/add/",
        Value::dictionary({{"worksID", Value(self->worksID())},
                           {"theme", Value(static_cast<uint64_t>(context->themeStyleType()))},
                           {"rating", Value(rating)}}),
        LXExtendedReaderHost::Presentation::Present);
  });
}

void LXExtendedReaderViewController::readerViewControllerDidClickInformationButton(LXReaderViewController&) {
  presentWorksProfileViewController();
}

// Pushed onto the navigation, while the other linked screens here are presented over the reader.
void LXExtendedReaderViewController::presentWorksProfileViewController() {
  LXExtendedReaderHost::shared()->showRoute(*this, "/profile/", Value::dictionary({{"worksID", Value(worksID())}}),
                                            LXExtendedReaderHost::Presentation::Push);
}

void LXExtendedReaderViewController::readerViewControllerDidClickCommentsButton(LXReaderViewController&) {
  presentCommentsViewController();
}

void LXExtendedReaderViewController::presentCommentsViewController() {
  Ref<LXExtendedReaderContext> context = extendedContext();
  // The title is taken from the context, so an unbound reader opens no list.
  if (!context) return;
  LXExtendedReaderHost::shared()->showRoute(
      *this, "/review_list/",
      Value::dictionary({{"worksID", Value(worksID())},
                         {"title", Value(context->works()->title().value_or(""))},
                         {"style", Value(lx_portStyle())}}),
      LXExtendedReaderHost::Presentation::Present);
}

void LXExtendedReaderViewController::readerViewControllerDidClickNotesButton(LXReaderViewController&) {
  presentNotesViewController();
}

void LXExtendedReaderViewController::presentNotesViewController() {
  Ref<UIViewController> screen = LXExtendedReaderHost::shared()->showRoute(
      *this, "/notes/", Value::dictionary({{"worksID", Value(worksID())}, {"style", Value(lx_portStyle())}}),
      LXExtendedReaderHost::Presentation::Present);
  // The route decides which screen appears; if it is none or not a notes screen, there is no
  // selection to listen for.
  auto* notes = dynamic_cast<LXNotesScreen*>(screen.get());
  if (!notes) return;
  Weak<LXExtendedReaderViewController> weak = weakSelfAs<LXExtendedReaderViewController>();
  notes->setDidSelectExternalLocation([weak](const LXReaderExternalLocation& location, const Value& annotation) {
    Ref<LXExtendedReaderViewController> self = weak.lock();
    if (!self) return;
    // The jump waits until the notes screen has gone, as a controller still covered by one cannot
    // properly present the annotation. The reader is locked again in the completion because it may
    // have been closed during the animation.
    self->dismissViewControllerAnimated(true, [weak, location, annotation] {
      Ref<LXExtendedReaderViewController> self = weak.lock();
      if (!self) return;
      // The controls are hidden and the page is changed first, so that the annotation opens over
      // the passage it belongs to. It takes the same way as an annotation named by a route.
      self->setShowsControlCenter(false);
      self->setExternalLocation(location, false);
      self->presentAnnotationFromRoute(annotation);
    });
  });
}

// Opens the erratum form for a selected passage. The answer is true on every path, including those
// where the passage gives no text and no form appears.
bool LXExtendedReaderViewController::readerViewControllerDidReportErratumAtExternalLocation(
    LXReaderViewController&, const LXReaderExternalLocation& passage, CGRect) {
  Ref<LXExtendedReaderContext> context = extendedContext();
  if (!context || !worksContext_) return true;
  const NSRange range = worksContext_->locationRangeWithReaderExternalLocation(passage, true);
  if (range.location == NSNotFound || range.length == 0) return true;
  std::optional<std::string> text = context->charactersWithRange(range, passage.chapterIndex);
  if (!text || text->empty()) return true;
  // The form needs positions in the server's terms, not the reader's. If any of the five fields
  // could not be translated, the loop below stops the report, as it would point to the wrong
  // place.
  const LXReaderExternalLocation server = serverLocation(passage);
  for (uint64_t field : {server.chapterIndex, server.blockID, server.relativeCharacterIndex, server.blockID2,
                         server.relativeCharacterIndex2})
    if (field == NSNotFound) return true;
  // The theme goes out in the kit's numbering, 1 or 2, unlike the style of the notes and review
  // routes, which is 0 or 1.
  LXExtendedReaderHost::shared()->showRoute(
      *this, "/erratum/",
      Value::dictionary({{"worksID", Value(worksID())},
                         {"content", Value(*text)},
                         {"startParagraphID", Value(server.blockID)},
                         {"startOffset", Value(server.relativeCharacterIndex)},
                         {"endParagraphID", Value(server.blockID2)},
                         {"endOffset", Value(server.relativeCharacterIndex2)},
                         {"theme", Value(lx_kitThemeStyle())}}),
      LXExtendedReaderHost::Presentation::Present);
  return true;
}

void LXExtendedReaderViewController::readerViewControllerDidOpenURL(LXReaderViewController&, const std::string& url) {
  if (url.empty()) return;
  // A book's link may go to the web or to mail, never to another app's scheme.
  std::optional<LXRouteURL> parsed = LXRouteURL::parse(url);
  // An address that cannot be parsed or has no scheme gets an empty one and is refused below.
  std::string scheme = parsed && parsed->scheme ? *parsed->scheme : "";
  // Schemes are compared without regard to case, so HTTPS is accepted as well. The cast to
  // unsigned char is needed because tolower is undefined for negative values.
  for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (scheme != "http" && scheme != "https" && scheme != "mailto") {
    // At most the first 200 bytes of the address are logged, so a very long link does not flood
    // the log.
    HVKLogger::sharedLogger()->logWithLevel(4, "--- LXExtendedReaderViewController: link not opened: %s",
                                            url.substr(0, 200).c_str());
    return;
  }
  // Reached only by links that passed the scheme test, so refused ones are not counted as opened.
  LXAnalytics::logWithEventName("reader_open_url", Value::dictionary({{"url", Value(url)}}));
  LXExtendedReaderHost::shared()->openURL(url, *this);
}

void LXExtendedReaderViewController::readerViewControllerDidDefineTerminology(LXReaderViewController&,
                                                                            const std::string& term) {
  // An empty term is neither logged nor looked up.
  if (term.empty()) return;
  LXAnalytics::logWithEventName("reader_define_terminology", Value::dictionary({{"terminology", Value(term)}}));
  presentViewController(UIReferenceLibraryViewController::initWithTerm(term), true);
}
