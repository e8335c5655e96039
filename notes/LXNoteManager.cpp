/*
 * Loads a works' notes page by page and publishes them as titled sections. reload() and loadMore()
 * queue work on one serial queue, where rows are read through localNotesWithRange, grouped by
 * sectionTitleWithItem and handed to main as a new Published value. Readers take that value whole
 * under publishedMutex_, so sections and hasMore always belong together. reload() has to come
 * first, since it sets the mode that loadMore() checks.
 */
#include "notes/LXNoteManager.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <unordered_set>

#include "app/LXAppContext.h"
#include "data/LXLocalShelfManager.h"
#include "foundation/LXCreateDispatchQueue.h"
#include "platform/dispatch/Clock.h"
#include "platform/dispatch/DispatchSemaphore.h"
#include "platform/dispatch/MainThread.h"

namespace {

// How often a waiting reload looks whether its reader context or manager went away.
constexpr double kNotesWaitSlice = 0.02;

Ref<LXLocalShelfManager> notesShelfManager() { return LXAppContext::sharedContext()->shelfManager(); }

}  // namespace

LXNoteManager::LXNoteManager(const char* className, uint64_t worksID) : worksID_(worksID) {
  char name[160];
  std::snprintf(name, sizeof name, "%s#%" PRIu64, className, worksID);
  queue_ = LXCreateDispatchQueue(nullptr, name, LXDispatchQueueAttributeSerial, LXDispatchQueueAttributeDefault,
                                 LXDispatchQueueAttributeEnd);
}

LXNoteManager::~LXNoteManager() = default;

std::shared_ptr<const LXNoteManager::Sections> LXNoteManager::sections() const {
  std::shared_ptr<const Published> published = snapshot();
  if (!published) return nullptr;
  // Shares ownership with the whole Published value while pointing at its sections, so the
  // caller's list outlives a later publish.
  return std::shared_ptr<const Sections>(published, &published->sections);
}

bool LXNoteManager::hasMore() const {
  std::shared_ptr<const Published> published = snapshot();
  return published && published->hasMore;
}

Ref<LXNoteItem> LXNoteManager::itemAt(int64_t section, int64_t row) const {
  // Section and row are both checked against one snapshot. An index from an older, longer list
  // gives nullptr: row 9 is out of range once the section holds 8 items.
  std::shared_ptr<const Published> published = snapshot();
  if (!published || section < 0 || row < 0 || uint64_t(section) >= published->sections.size()) return nullptr;
  const auto& items = published->sections[size_t(section)]->items();
  return uint64_t(row) < items.size() ? items[size_t(row)] : nullptr;
}

std::shared_ptr<const LXNoteManager::Published> LXNoteManager::snapshot() const {
  std::lock_guard lock(publishedMutex_);
  return published_;
}

Ref<LXWorksContext> LXNoteManager::shelfWorksContext() const {
  Ref<LXLocalShelfManager> shelf = notesShelfManager();
  return std::dynamic_pointer_cast<LXWorksContext>(shelf ? shelf->worksContextWithWorksID(worksID_) : nullptr);
}

void LXNoteManager::reload() {
  Ref<LXLocalShelfManager> shelf = notesShelfManager();
  // Decided anew at each reload. For a works off the shelf nothing is queued, and what was
  // published before stays in place.
  mode_ = shelf && shelf->itemWithPublicationID(worksID_) ? LXNoteManagerModeLocal : LXNoteManagerModeNotOnShelf;
  if (mode_ != LXNoteManagerModeLocal || !queue_) return;
  Weak<LXNoteManager> weak = weakSelfAs<LXNoteManager>();
  queue_->async([weak] { reloadOnQueue(weak); });
}

void LXNoteManager::loadMore() {
  if (mode_ != LXNoteManagerModeLocal || !queue_) return;
  Weak<LXNoteManager> weak = weakSelfAs<LXNoteManager>();
  queue_->async([weak] { loadMoreOnQueue(weak); });
}

// Blocks the manager's queue until the reader context has built its page counts, so a loadMore()
// queued meanwhile runs after the reload. Each way out returns normally, and reloadOnQueue then
// goes on if the manager still exists.
void LXNoteManager::waitForReaderPreparation(const Weak<LXNoteManager>& weak) {
  Weak<LXReaderContext> weakReader;
  Ref<DispatchSemaphore> prepared = DispatchSemaphore::create();
  {
    Ref<LXNoteManager> self = weak.lock();
    if (!self) return;
    Ref<LXWorksContext> works = self->shelfWorksContext();
    if (!works) return;
    Ref<LXExtendedReaderContext> reader = works->readerContext();
    if (!reader) {
      reader = LXExtendedReaderContext::contextWithWorksID(self->worksID_);
      if (!reader) return;
      // Handed to the works context because the local reference ends with this block, and the wait
      // itself keeps just a weak one.
      works->setReaderContext(reader);
    }
    // The callback captures the semaphore alone, so it can still signal after the wait has given
    // up.
    reader->buildChapterNumberOfPagesCacheWithCompletion([prepared] { prepared->signal(); });
    weakReader = reader;
    self->waiting_.store(true, std::memory_order_release);
  }
  // Clears waiting_ on every return below. It is declared after the block above, whose early
  // returns leave the flag unset.
  struct EndOfWait {
    Weak<LXNoteManager> manager;
    ~EndOfWait() {
      if (Ref<LXNoteManager> self = manager.lock()) self->waiting_.store(false, std::memory_order_release);
    }
  } endOfWait{weak};
  // The reader context never calls back once released, so the wait holds
  // neither it nor the manager, and gives up after a while.
  const double limit = Clock::currentTime() + kReaderPreparationLimit;
  // Waits in short slices, because a released context would never signal and one long wait would
  // not notice it.
  while (!prepared->wait(kNotesWaitSlice)) {
    if (weakReader.expired() || weak.expired() || Clock::currentTime() >= limit) return;
  }
}

uint64_t LXNoteManager::lx_numberOfLoadedItems(const Published* published) {
  uint64_t count = 0;
  if (published)
    for (const Ref<LXNoteSection>& section : published->sections) count += section->items().size();
  return count;
}

void LXNoteManager::reloadOnQueue(const Weak<LXNoteManager>& weak) {
  waitForReaderPreparation(weak);
  // Locked only after the wait, which must not keep the manager alive.
  Ref<LXNoteManager> self = weak.lock();
  if (!self) return;
  // Reads back as many rows as are shown, but at least one page, so a reload does not shorten a
  // list the user has paged through.
  const uint64_t loaded = std::max(lx_numberOfLoadedItems(self->snapshot().get()), kPageSize);
  // One row beyond the wanted count tells whether more exist. With 60 wanted, 61 are asked for; if
  // 61 come back, hasMore is true and the last is dropped.
  std::vector<Ref<LXNoteRow>> notes = self->localNotesWithRange(0, loaded + 1);
  const bool more = notes.size() > loaded;
  if (more) notes.resize(loaded);
  Sections sections = self->lx_buildSectionsWithItems(LXNoteItem::itemsWithArrayOfNotes(notes), nullptr);
  self->lx_finalizeUpdatesWithSections(std::move(sections), more);
}

void LXNoteManager::loadMoreOnQueue(const Weak<LXNoteManager>& weak) {
  Ref<LXNoteManager> self = weak.lock();
  if (!self) return;
  // Held to the end, since base->sections is passed by pointer into the build. The item count of
  // this snapshot is the offset of the next page.
  std::shared_ptr<const Published> base = self->snapshot();
  std::vector<Ref<LXNoteRow>> notes = self->localNotesWithRange(lx_numberOfLoadedItems(base.get()), kPageSize + 1);
  const bool more = notes.size() > kPageSize;
  if (more) notes.resize(kPageSize);
  Sections sections =
      self->lx_buildSectionsWithItems(LXNoteItem::itemsWithArrayOfNotes(notes), base ? &base->sections : nullptr);
  self->lx_finalizeUpdatesWithSections(std::move(sections), more);
}

std::optional<std::string> LXNoteManager::sectionTitleWithItem(const LXNoteItem& item) {
  return std::to_string(item.packageID());
}

// Appends items to a copy of base, or to an empty list when base is null. Only neighbours with
// equal titles share a section, so titles A, B, A make three. For base [A: n1, n2] and items n2,
// n3 (A), n4 (B), n2 is skipped as a repeat, n3 goes into a copy of A and n4 opens B.
LXNoteManager::Sections LXNoteManager::lx_buildSectionsWithItems(const std::vector<Ref<LXNoteItem>>& items,
                                                                 const Sections* base) {
  // Copies the references, not the sections, so these are still the published ones.
  Sections result = base ? *base : Sections();
  Ref<LXNoteSection> current;
  bool currentIsBaseCopy = false;  // the base's last section, not yet copied
  std::unordered_set<std::string> UUIDs;
  if (!result.empty()) {
    current = result.back();
    currentIsBaseCopy = true;
    for (const Ref<LXNoteItem>& item : current->items()) UUIDs.insert(item->UUID());
  }
  for (const Ref<LXNoteItem>& item : items) {
    const std::string UUID = item->UUID();
    if (UUIDs.count(UUID)) continue;
    std::optional<std::string> title = sectionTitleWithItem(*item);
    if (!title) continue;
    if (current && current->title() == *title) {
      if (currentIsBaseCopy) {
        // Copied before the first append, because main may be reading the published section. If
        // the new items all open other sections, no copy is made.
        current = current->copy();
        result.back() = current;
        currentIsBaseCopy = false;
        UUIDs.clear();
      }
    } else {
      current = LXNoteSection::sectionWithPackageID(item->packageID(), *title);
      result.push_back(current);
      currentIsBaseCopy = false;
      UUIDs.clear();
    }
    current->mutableItems().push_back(item);
    UUIDs.insert(UUID);
  }
  return result;
}

// Swaps in the new value on main and tells the delegate there. From the queue it blocks until that
// is done, so the next queued load starts from this snapshot. Main must therefore never wait
// synchronously on the queue, or both would stall.
void LXNoteManager::lx_finalizeUpdatesWithSections(Sections sections, bool hasMore) {
  auto published = std::make_shared<Published>();
  published->sections = std::move(sections);
  published->hasMore = hasMore;
  auto publish = [this, published] {
    {
      std::lock_guard lock(publishedMutex_);
      published_ = published;
    }
    // Called after the lock is released, because a delegate that asks for sections() or itemAt()
    // takes the same mutex.
    if (Ref<LXNoteManagerDelegate> delegate = delegate_.lock()) delegate->noteManagerDidUpdate(*this);
  };
  if (isMainThread())
    publish();
  else
    DispatchQueue::main()->sync(publish);
}
