/*
 * Keeps the state of one open publication: its style manager, the last few chapters read, and
 * tables of chapter statuses and page counts. Public queries make the style manager current on
 * their thread and pass to underscore twins, which look in a table first, read the chapter on a
 * miss, and store the result. A page count goes through the chapter's status, which decides
 * whether there is a layout engine to ask. The page-count pass builds what is missing, drops table
 * entries that may be out of date and then counts through the same twins. The tables share one
 * non-recursive lock, which is released before a chapter is read and taken again to store.
 */
#include "reader/core/context/LXReaderContext.h"

#include <unistd.h>

#include <atomic>

#include "foundation/ZKFatal.h"
#include "platform/dispatch/MainThread.h"
#include "platform/foundation/AppNotifications.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSUserDefaults.h"
#include "reader/core/chapter/LXReaderQorChapterCache.h"
#include "reader/core/chapter/LXReaderQorLayoutEngine.h"
#include "reader/core/chapter/LXReaderQorPlaceholderChapter.h"
#include "reader/core/chapter/LXReaderQorWarning.h"
#include "reader/core/requests/LXReaderRequestCoordinator.h"

// Forwards the style manager's callbacks as the context's notifications. A
// separate object, so that the manager's weak delegate exists from the start.
class LXReaderContext::StyleDelegate : public LXReaderStyleManagerDelegate {
 public:
  explicit StyleDelegate(LXReaderContext* owner) : owner_(owner) {}
  void readerStyleManagerWillInvalidateLayout(LXReaderStyleManager&) override {
    post(LXReaderContextWillInvalidateLayoutNotification);
  }
  void readerStyleManagerDidInvalidateLayout(LXReaderStyleManager&) override {
    post(LXReaderContextDidInvalidateLayoutNotification);
  }
  void readerStyleManagerWillInvalidateDisplay(LXReaderStyleManager&) override {
    post(LXReaderContextWillInvalidateDisplayNotification);
  }
  void readerStyleManagerDidInvalidateDisplay(LXReaderStyleManager&) override {
    post(LXReaderContextDidInvalidateDisplayNotification);
  }

 private:
  // The context is the sender, so an observer can listen to one context among several.
  void post(const char* name) { NSNotificationCenter::defaultCenter()->postNotificationNameFromSender(name, owner_); }
  // A bare pointer. The context's destructor detaches the delegate from the manager before the
  // pointer goes bad.
  LXReaderContext* owner_;
};



Ref<LXReaderContext> LXReaderContext::contextWithPublication(Ref<LXReaderQorPublication> publication) {
  return std::make_shared<LXReaderContext>(std::move(publication));
}

LXReaderContext::LXReaderContext(Ref<LXReaderQorPublication> publication)
    : publication_(std::move(publication)), styleManager_(LXReaderStyleManager::styleManager()) {
  styleManager_->setContentStyleType(persistentContentStyleType());
  // A publication's own theme wins over the stored preference, which is left as it was.
  styleManager_->setThemeStyleType(publication_ && publication_->hasPublicationSpecificThemeStyleType()
                                       ? publication_->publicationSpecificThemeStyleType()
                                       : persistentThemeStyleType());
  // Set after the types, so that making the context announces nothing.
  styleDelegate_ = std::make_shared<StyleDelegate>(this);
  // The manager holds its delegate weakly, so the styleDelegate_ member is what keeps this object
  // alive.
  styleManager_->setDelegate(styleDelegate_);
  // A chapter pushed out of these two lives on only while someone holds it, which is why callers
  // that use a chapter's cache keep a ChapterHold.
  chapters_.setCountLimit(2);
  // On a memory warning everything that can be read again goes, but the page counts stay. The
  // block captures a bare this, so the destructor must remove the observer.
  NSNotificationCenter::defaultCenter()->addObserver(
      this, [this](const Ref<NSNotification>&) { _purgeWhileKeepingChapterNumberOfPagesCache(); },
      UIApplicationDidReceiveMemoryWarningNotification);
}

LXReaderContext::~LXReaderContext() {
  NSNotificationCenter::defaultCenter()->removeObserver(this);
  // The manager is shared and may outlive the context, so it must not keep a delegate that points
  // back here.
  styleManager_->setDelegate({});
}

const Ref<LXReaderRequestCoordinator>& LXReaderContext::requestCoordinator() {
  // Made on first use: the coordinator holds the context weakly, which needs a
  // shared owner, so it cannot be made in the constructor.
  if (!requestCoordinator_) requestCoordinator_ = LXReaderRequestCoordinator::initWithContext(selfAs<LXReaderContext>());
  return requestCoordinator_;
}

// --- Style

void LXReaderContext::setContentStyleType(LXReaderStyleContentStyleType type) {
  styleManager_->setContentStyleType(type);
  // Later contexts start from this stored value in their constructor.
  setPersistentContentStyleType(type);
}

void LXReaderContext::setThemeStyleType(LXReaderStyleThemeStyleType type) {
  // Returns before storing as well, so a choice made in a publication with its own theme does not
  // change the preference used for the others.
  if (hasSpecificThemeStyleType()) return;
  styleManager_->setThemeStyleType(type);
  setPersistentThemeStyleType(type);
}

void LXReaderContext::reloadThemeStyleType() {
  // Goes straight to the manager, because setThemeStyleType returns early for just these
  // publications and would otherwise store the publication's theme as the preference.
  if (hasSpecificThemeStyleType()) styleManager_->setThemeStyleType(specificThemeStyleType());
}

Value LXReaderContext::valueForKey(const std::string& key) const {
  // The context keeps no copy of either type, so a value read here cannot differ from the
  // manager's.
  if (key == "contentStyleType" || key == "themeStyleType") return styleManager_->valueForKey(key);
  return NSObject::valueForKey(key);
}

Ref<NSObject> LXReaderContext::objectValueForKey(const std::string& key) const {
  // Lets the first step of the key paths "_styleManager.contentStyleType" and
  // "_styleManager.themeStyleType" be resolved to an object.
  if (key == "_styleManager") return styleManager_;
  return NSObject::objectValueForKey(key);
}

std::vector<std::string> LXReaderContext::keyPathsForValuesAffectingValueForKey(const std::string& key) const {
  // Ties the context's key to the manager's, so that observers of the context also hear of changes
  // made directly on the manager.
  if (key == "contentStyleType") return {"_styleManager.contentStyleType"};
  if (key == "themeStyleType") return {"_styleManager.themeStyleType"};
  return NSObject::keyPathsForValuesAffectingValueForKey(key);
}

namespace {

// The stored type name; nullopt when absent, not a string or empty.
std::optional<std::string> persistentStyleName(const char* key) {
  const Value stored = NSUserDefaults::standardUserDefaults()->objectForKey(key);
  if (!stored.isString() || stored.string().empty()) return std::nullopt;
  return stored.string();
}

void setPersistentStyleName(std::string name, const char* key) {
  NSUserDefaults::standardUserDefaults()->setObject(Value(std::move(name)), key);
}

}  // namespace

LXReaderStyleContentStyleType LXReaderContext::persistentContentStyleType() {
  std::optional<std::string> name = persistentStyleName(LXReaderContextPersistentContentStyleTypeKey);
  // Medium stands in only when no usable name is stored. Any other string, known or not, is left
  // to the conversion function.
  return name ? LXReaderStyleContentStyleTypeFromString(*name) : LXReaderStyleContentStyleTypeMedium;
}

void LXReaderContext::setPersistentContentStyleType(LXReaderStyleContentStyleType type) {
  // Stored by name, not by number, and read back through the matching FromString function.
  setPersistentStyleName(LXReaderStyleContentStyleTypeToString(type), LXReaderContextPersistentContentStyleTypeKey);
}

LXReaderStyleThemeStyleType LXReaderContext::persistentThemeStyleType() {
  std::optional<std::string> name = persistentStyleName(LXReaderContextPersistentThemeStyleTypeKey);
  return name ? LXReaderStyleThemeStyleTypeFromString(*name) : LXReaderStyleThemeStyleTypeLight;
}

void LXReaderContext::setPersistentThemeStyleType(LXReaderStyleThemeStyleType type) {
  setPersistentStyleName(LXReaderStyleThemeStyleTypeToString(type), LXReaderContextPersistentThemeStyleTypeKey);
}

// --- Chapters and status

Ref<LXReaderQorChapter> LXReaderContext::chapterAtIndex(uint64_t index) {
  if (Ref<LXReaderQorChapter> kept = chapters_.objectForKey(index)) return kept;
  Ref<LXReaderQorChapter> chapter = publication_->chapterAtIndex(index);
  // A nil chapter ends the process here, so callers use the result without testing it.
  if (!chapter) ZKFatal("Chapter #%llu of publication \"%s\" is nil.", static_cast<unsigned long long>(index),
                        publication_->publicationTitle().c_str());
  chapters_.setObject(chapter, index);
  return chapter;
}

LXReaderContextChapterStatus LXReaderContext::statusForChapterAtIndex(uint64_t index) {
  StyleBracket bracket(*styleManager_);
  // With no hold to fill, a stored status is answered without reading the chapter at all.
  return _statusForChapterAtIndex(index, nullptr);
}

bool LXReaderContext::isLayoutOfChapterHeldInMemory(uint64_t index) {
  StyleBracket bracket(*styleManager_);
  ChapterHold hold;
  // The cache is tested on its own because a stored ready status skips the checks and the cache is
  // then fetched afresh.
  return _statusForChapterAtIndex(index, &hold) == LXReaderContextChapterStatusReady && hold.cache &&
         hold.cache->isLayoutHeldInMemory();
}

// Answers from the table when it can; otherwise it reads the chapter, classifies it and stores the
// result. The hold is filled for a ready chapter only, and stays empty for the other two statuses.
LXReaderContextChapterStatus LXReaderContext::_statusForChapterAtIndex(uint64_t index, ChapterHold* hold,
                                                                      Ref<LXReaderQorChapter> chapter) {
  std::optional<LXReaderContextChapterStatus> stored;
  {
    std::lock_guard lock(tablesMutex_);
    if (auto it = statuses_.find(index); it != statuses_.end()) stored = it->second;
  }
  Ref<LXReaderQorChapterCache> cache;
  LXReaderContextChapterStatus status;
  if (stored) {
    status = *stored;
  } else {
    if (!chapter) chapter = chapterAtIndex(index);
    // Tested before the package, so that the corruption placeholder is malformed whether or not it
    // has a package.
    if (LXReaderQorChapterIsEqual(LXReaderQorChapter::corruptionPlaceholderChapter().get(), chapter.get())) {
      status = LXReaderContextChapterStatusMalformed;
    } else if (!chapter->chapterPackage()) {
      status = LXReaderContextChapterStatusPlaceholder;
    } else if (!(cache = LXReaderQorChapterGetCache(chapter))) {
      status = LXReaderContextChapterStatusMalformed;
    } else if (!cache->isValid() || !cache->entity() || !cache->layoutEngine()) {
      // A cache must have all three parts to be ready. The layout engine is that of the current
      // content style, which is why the caller needs the style manager current.
      status = LXReaderContextChapterStatusMalformed;
    } else {
      status = LXReaderContextChapterStatusReady;
    }
    // The lock was free while the chapter was read, so two threads may classify the same chapter;
    // the later one simply overwrites the entry.
    std::lock_guard lock(tablesMutex_);
    statuses_[index] = status;
  }
  if (status == LXReaderContextChapterStatusReady && hold) {
    // Reached without a chapter when the status came from the table: the status alone was
    // remembered, so chapter and cache are fetched now.
    if (!chapter) chapter = chapterAtIndex(index);
    if (!cache) cache = LXReaderQorChapterGetCache(chapter);
    hold->chapter = chapter;
    hold->cache = cache;
  }
  return status;
}

LXReaderContext::ChapterHold LXReaderContext::_cacheForChapterAtIndex(uint64_t index, Ref<LXReaderQorChapter> chapter) {
  ChapterHold hold;
  switch (_statusForChapterAtIndex(index, &hold, std::move(chapter))) {
    case LXReaderContextChapterStatusReady:
      // The caller holds the chapter (and with it the cache's weak back
      // reference) for as long as it uses the cache.
      return hold;
    case LXReaderContextChapterStatusPlaceholder:
      return {};
    case LXReaderContextChapterStatusMalformed:
      LXReaderQorLogWarning("Encoutered malformed cache for chapter #%llu of publication \"%s\".",
                            static_cast<unsigned long long>(index), publication_->publicationTitle().c_str());
      // Posted on the calling thread, which during the page-count pass is one of the cache
      // queue's. A stored malformed status leads here again, so each request for the cache repeats
      // the announcement.
      NSNotificationCenter::defaultCenter()->postNotificationNameFromSender(
          LXReaderContextDidEncounterMalformedChapterCacheNotification, this,
          Value::dictionary({{LXReaderContextChapterIndexUserInfoKey, Value(index)}}));
      return {};
    default:
      ZKFatal("Unrecognized chapter status.");
  }
}

Ref<_LXVXLayoutEngine> LXReaderContext::_layoutEngineForChapterAtIndex(uint64_t index, ChapterHold& hold) {
  // The caller's hold takes over the chapter and cache, and must live as long as the returned
  // engine is used.
  hold = _cacheForChapterAtIndex(index);
  return hold ? hold.cache->layoutEngine() : nullptr;
}

// --- Page counts

uint64_t LXReaderContext::numberOfPagesInChapter(uint64_t index) {
  StyleBracket bracket(*styleManager_);
  return _numberOfPagesInChapter(index);
}

uint64_t LXReaderContext::_numberOfPagesInChapter(uint64_t index, Ref<LXReaderQorChapter> chapter) {
  {
    std::lock_guard lock(tablesMutex_);
    if (auto it = pageCounts_.find(index); it != pageCounts_.end()) return it->second;
  }
  if (!chapter) chapter = chapterAtIndex(index);
  // One page is the answer unless an engine gives another. A chapter without a package never
  // reaches the cache lookup; a malformed one with a package is announced there and still counts
  // one.
  uint64_t count = 1;
  if (chapter->chapterPackage()) {
    ChapterHold hold = _cacheForChapterAtIndex(index, std::move(chapter));
    Ref<_LXVXLayoutEngine> engine = hold ? hold.cache->layoutEngine() : nullptr;
    if (engine) count = engine->numberOfPages();
  }
  std::lock_guard lock(tablesMutex_);
  pageCounts_[index] = count;
  return count;
}

bool LXReaderContext::isChapterNumberOfPagesCacheReady() {
  const uint64_t chapters = numberOfChapters();
  std::lock_guard lock(tablesMutex_);
  // Each chapter has at most one entry, and an index outside the publication stops the process
  // before it is stored, so equal sizes mean all are counted. With 12 chapters and 11 entries the
  // answer is false.
  return pageCounts_.size() == chapters;
}

void LXReaderContext::buildChapterNumberOfPagesCacheWithCompletion(std::function<void()> completion) {
  Weak<LXReaderContext> weakSelf = weakSelfAs<LXReaderContext>();
  miscellaneousQueue()->barrierAsync([weakSelf, completion = std::move(completion)] {
    uint64_t chapters = 0;
    if (Ref<LXReaderContext> self = weakSelf.lock()) chapters = self->numberOfChapters();
    else return;
    // Both locals are shared by reference with all the iterations below, which works because apply
    // returns only after the last of them has ended.
    std::once_flag announced;
    std::atomic<bool> rebuilt{false};
    // Chapters are independent: as many are built and counted at once as the
    // cache queue has threads; the tables take each count as it comes. Each
    // chapter holds the context only while it is counted, so that a reader
    // closed meanwhile counts no more of them.
    cacheQueue()->apply(chapters, [&](size_t i) {
      Ref<LXReaderContext> self = weakSelf.lock();
      if (self && self->buildAndCountChapter(i, announced)) rebuilt = true;
    });
    // Locked once more and kept through the main-queue call, so the context is still there as the
    // sender while observers and the completion run.
    Ref<LXReaderContext> self = weakSelf.lock();
    if (!self || !completion) return;
    ::usleep(6000);
    DispatchQueue::main()->sync([&] {
      if (rebuilt)
        NSNotificationCenter::defaultCenter()->postNotificationNameFromSender(
            LXReaderContextDidFinishBuildingCacheNotification, self.get());
      completion();
    });
  });
}

bool LXReaderContext::buildAndCountChapter(uint64_t index, std::once_flag& announced) {
  StyleBracket bracket(*styleManager_);
  // Held to the count, so that it is this chapter's cache that is counted, even
  // when other chapters pass through the few the context keeps meanwhile.
  Ref<LXReaderQorChapter> chapter = chapterAtIndex(index);
  bool rebuilt = false;
  if (chapter->chapterPackage()) {
    Ref<LXReaderQorChapterCache> cache = LXReaderQorChapterGetCache(chapter);
    // The first build waits until the main thread has heard that building starts.
    auto announce = [&] {
      // call_once also makes other threads wait until the first call returns, so no chapter starts
      // building before the notification has been handled.
      std::call_once(announced, [&] { postOnMainAndWait(LXReaderContextWillStartBuildingCacheNotification); });
      rebuilt = true;
    };
    // Another process (or a copy of this chapter) may be building the
    // directory: its build is waited for, and then not repeated.
    std::unique_ptr<LXReaderQorChapterCache::BuildLock> building;
    // Validity is checked, the lock taken, and validity checked again. If another builder finished
    // during the wait, the second check skips the build, and the lock already held serves the
    // layout step below.
    if (cache && !cache->isValid() && (building = cache->lockForBuilding()) && !cache->isValid()) {
      announce();
      cache->evict();
      cache->buildEntity();
    }
    // The layout needs a valid entity, so this comes second. It takes the lock only if the step
    // above did not, and looks for the engine again once it has it.
    if (cache && cache->isValid() && !cache->layoutEngine() && (building || (building = cache->lockForBuilding())) &&
        !cache->layoutEngine()) {
      announce();
      cache->buildLayoutForCurrentContentStyle();
    }
  }
  {
    // This scope must close before the count below, which takes the same lock.
    std::lock_guard lock(tablesMutex_);
    // What was stored before the pass may describe a cache built since, here
    // or by another copy of the chapter.
    auto stored = statuses_.find(index);
    // Status and count go together, since the count followed from the status. A chapter stored as
    // malformed with 1 page, and since built with 12, would otherwise keep answering 1.
    if (rebuilt || (stored != statuses_.end() && stored->second != LXReaderContextChapterStatusReady)) {
      statuses_.erase(index);
      pageCounts_.erase(index);
    }
  }
  // Called for the entry it stores. If the entries above were kept, it finds the old count and
  // reads nothing.
  _numberOfPagesInChapter(index, chapter);
  return rebuilt;
}

void LXReaderContext::postOnMainAndWait(const char* name) {
  // Must run off the main thread, which would otherwise wait for itself.
  DispatchQueue::main()->sync([&] { NSNotificationCenter::defaultCenter()->postNotificationNameFromSender(name, this); });
}

// --- Housekeeping

void LXReaderContext::_purgeWhileKeepingChapterNumberOfPagesCache() {
  chapters_.removeAllObjects();
  std::lock_guard lock(tablesMutex_);
  statuses_.clear();
  tableOfContents_.reset();
  // The keys are item addresses, which new items may reuse once the table is gone, so both are
  // emptied under one lock.
  itemParagraphIndexes_.clear();
}

void LXReaderContext::purge() {
  _purgeWhileKeepingChapterNumberOfPagesCache();
  // Taken only after the call above has returned, because that call takes the same lock.
  std::lock_guard lock(tablesMutex_);
  pageCounts_.clear();
}

void LXReaderContext::_dispatchBlock(std::function<void()> block, const Ref<DispatchQueue>& queue,
                                     bool asynchronously) {
  Weak<LXReaderContext> weakSelf = weakSelfAs<LXReaderContext>();
  auto wrapper = [weakSelf, block = std::move(block)] {
    Ref<LXReaderContext> self = weakSelf.lock();
    if (!self) return;
    // Made inside the wrapper because the current manager belongs to a thread, and the block may
    // run on another than the caller's. It ends before self is released, so the manager is still
    // there to resign.
    StyleBracket bracket(*self->styleManager_);
    block();
  };
  if (asynchronously) queue->async(std::move(wrapper));
  else queue->sync(wrapper);
}
