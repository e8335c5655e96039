/*
 * Turns shelf rows into entries of the device's search index and takes them out again. Following a
 * shelf and hearing its notifications both end in the same two steps: the rows are copied into
 * plain entries or ids on the calling thread, then a block on the indexing queue builds what the
 * index needs and hands it over. The queue is serial and shared by all indexers, so blocks run in
 * the order they were dispatched. The set of followed ids is used only on the calling side, never
 * inside a queued block.
 */
#include "shell/continuity/LXShelfSearchIndexer.h"

#include <atomic>

#include "app/LXAppContext.h"
#include "data/LXWorksCover.h"
#include "foundation/LXCreateDispatchQueue.h"
#include "foundation/ZKDeviceModel.h"
#include "platform/dispatch/Clock.h"
#include "platform/dispatch/ClockScheduler.h"
#include "platform/dispatch/DispatchSemaphore.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/sqlite/DBDatabase.h"

namespace {

// Fills the first "%@" of a localised format.
std::string localizedFormat(const char* key, const std::string& argument) {
  std::string text = NSBundle::mainBundle()->localizedStringForKey(key, "");
  // A translation without the placeholder comes back as it is, and the argument is left out.
  if (auto at = text.find("%@"); at != std::string::npos) text.replace(at, 2, argument);
  return text;
}

bool present(const std::optional<std::string>& text) { return text && !text->empty(); }

// The cover's first reply, or nothing once the time is up. Each build waits on
// its own: a late or repeated reply finds its wait over and is dropped.
Ref<UIImage> waitForCover(const Ref<LXWorks>& works, const LXShelfSearchIndexer::CoverLoader& coverLoader) {
  // Shared by the timer, the loader's completion and the waiting thread: a reply that comes after
  // the wait has returned still finds the flag alive.
  struct Wait {
    std::atomic<bool> answered{false};
    DispatchSemaphore semaphore{0};
    Ref<UIImage> image;
  };
  auto wait = std::make_shared<Wait>();
  const uint64_t timer = ClockScheduler::shared().schedule(
      Clock::currentTime() + LXShelfSearchIndexCoverTimeout, [wait] {
        // Whichever of timer and reply flips the flag first is the one that signals. The image is
        // therefore written at most once, and before the signal that lets the waiter read it.
        if (!wait->answered.exchange(true)) wait->semaphore.signal();
      });
  coverLoader(works, [wait](Ref<UIImage> image) {
    if (wait->answered.exchange(true)) return;
    wait->image = std::move(image);
    wait->semaphore.signal();
  });
  // Blocks the calling thread. A loader that answers inside its own call is fine, since the signal
  // is kept, but a reply queued on the blocked serial queue could not run until the timer had
  // ended the wait.
  wait->semaphore.wait();
  ClockScheduler::shared().cancel(timer);
  return wait->image;
}

}  // namespace

LXShelfSearchIndexer::LXShelfSearchIndexer()
    : coverLoader_([](const Ref<LXWorks>& works, std::function<void(Ref<UIImage>)> completion) {
        lx_loadCoverImageForWorks(works, std::move(completion));
      }) {}

// The observer blocks hold a bare pointer to this object, so their registration must end with it.
LXShelfSearchIndexer::~LXShelfSearchIndexer() { NSNotificationCenter::defaultCenter()->removeObserver(this); }

std::string LXShelfSearchIndexer::domainIdentifier() {
  static const std::string domain = NSBundle::mainBundle()->bundleIdentifier() + LXLocalShelfIndexDomainSuffix;
  return domain;
}

std::string LXShelfSearchIndexer::searchableIdentifier(uint64_t publicationID) {
  return LXLocalShelfItemSearchableIdentifierPrefix + std::to_string(publicationID);
}

const Ref<DispatchQueue>& LXShelfSearchIndexer::indexingQueue() {
  // Never destroyed: a block may still be finishing on the pool's detached workers at exit.
  static const Ref<DispatchQueue>& queue = *new Ref<DispatchQueue>(
      LXCreateDispatchQueue(nullptr, "searchable-indexing", LXDispatchQueueAttributeSerial,
                            LXDispatchQueueAttributeBackground, LXDispatchQueueAttributeRelativePriorityMinus15,
                            LXDispatchQueueAttributeEnd));
  return queue;
}

bool LXShelfSearchIndexer::isIndexAvailable() {
  // The version is checked first, so an older system is never asked about the index.
  return zk_isSystemVersionAtLeast("9.0") && CSSearchableIndex::isIndexingAvailable();
}

std::string LXShelfSearchIndexer::contentDescription(const std::optional<std::string>& subtitle,
                                                     const std::optional<std::string>& author,
                                                     const std::optional<std::string>& translator) {
  std::vector<std::string> lines;
  if (present(subtitle)) lines.push_back(*subtitle);
  if (present(author)) lines.push_back(localizedFormat("Author: %@", *author));
  if (present(translator)) lines.push_back(localizedFormat("Translator: %@", *translator));
  // With all three present the translator is dropped; without a subtitle, author and translator
  // both stay.
  if (lines.size() > 2) lines.resize(2);
  std::string text;
  for (const auto& line : lines) text += (text.empty() ? "" : "\n") + line;
  return text;
}

std::vector<LXShelfSearchIndexer::Entry> LXShelfSearchIndexer::entriesOf(const LXLocalShelfManager::Items& items) {
  std::vector<Entry> entries;
  entries.reserve(items.size());
  for (const auto& item : items) entries.push_back({item->publicationID(), item->state(), item->title()});
  return entries;
}

void LXShelfSearchIndexer::follow(const Ref<LXLocalShelfManager>& previous, const Ref<LXLocalShelfManager>& current) {
  // Taking up the same shelf again would remove and rebuild its entries for nothing.
  if (previous == current) return;
  auto center = NSNotificationCenter::defaultCenter();
  const char* names[] = {LXLocalShelfManagerDidAddItemsNotification, LXLocalShelfManagerDidUpdateItemsNotification,
                         LXLocalShelfManagerDidRemoveItemsNotification};
  if (previous) {
    // This removal is dispatched before the new shelf's indexing below, and the order matters: a
    // book on both shelves is taken out first and then put back. The other way round it would end
    // up missing from the index.
    if (zk_isSystemVersionAtLeast("9.0") && !followedIDs_.empty() && isIndexAvailable())
      dispatchRemoval({followedIDs_.begin(), followedIDs_.end()});
    for (const char* name : names) center->removeObserver(this, name, previous.get());
  }
  followedIDs_.clear();
  if (!current) return;
  const LXLocalShelfManager::Items items = current->items();
  // Rows count here whether downloaded or not, so a later removal may name books that were never
  // indexed.
  for (const auto& item : items) followedIDs_.insert(item->publicationID());
  if (zk_isSystemVersionAtLeast("9.0") && !items.empty() && isIndexAvailable()) dispatchIndexing(entriesOf(items));
  for (const char* name : names) {
    // One handler serves the three names, with the kind of change fixed here for each. Passing the
    // current shelf as the object keeps other shelves' notifications out.
    const bool removed = std::string_view(name) == LXLocalShelfManagerDidRemoveItemsNotification;
    center->addObserver(
        this, [this, removed](const Ref<NSNotification>& note) { itemsDidChange(note, removed); }, name,
        current.get());
  }
}

void LXShelfSearchIndexer::itemsDidChange(const Ref<NSNotification>& notification, bool removed) {
  auto rows = std::dynamic_pointer_cast<DBRowSet>(notification->userObject(LXLocalShelfManagerItemsSetUserInfoKey));
  if (!rows) return;
  // Rows are gathered before anything is changed, so a set that is turned down halfway leaves the
  // followed ids as they were.
  LXLocalShelfManager::Items items;
  items.reserve(rows->rows().size());
  for (const auto& row : rows->rows()) {
    auto item = std::dynamic_pointer_cast<LXLocalShelfItem>(row);
    // A set with anything else in it is not the shelf's: ignored as a whole.
    if (!item) return;
    items.push_back(std::move(item));
  }
  // The ids are brought up to date before the index is asked for, so they stay right even while it
  // is unavailable.
  for (const auto& item : items) {
    if (removed)
      followedIDs_.erase(item->publicationID());
    else
      followedIDs_.insert(item->publicationID());
  }
  if (items.empty() || !isIndexAvailable()) return;
  if (!removed) return dispatchIndexing(entriesOf(items));
  std::vector<uint64_t> ids;
  ids.reserve(items.size());
  for (const auto& item : items) ids.push_back(item->publicationID());
  dispatchRemoval(std::move(ids));
}

void LXShelfSearchIndexer::dispatchIndexing(std::vector<Entry> entries) {
  // The works are read with the files of the user whose shelf announced them.
  Ref<LXFileManager> fileManager = LXAppContext::sharedContext()->fileManager();
  // The block takes copies of all it needs and not the indexer, which may be gone by the time it
  // runs. A cover loader set later applies to later dispatches only.
  indexingQueue()->async([entries = std::move(entries), fileManager, loader = coverLoader_] {
    std::vector<Ref<CSSearchableItem>> items;
    // The batch is handed over in one call after its last entry: ten downloaded books whose covers
    // never answer take about 300 seconds, and none of them appears before that.
    for (const Entry& entry : entries)
      if (Ref<CSSearchableItem> item = searchableItemForEntry(entry, fileManager, loader)) items.push_back(item);
    CSSearchableIndex::defaultSearchableIndex()->indexSearchableItems(items, nullptr);
  });
}

void LXShelfSearchIndexer::dispatchRemoval(std::vector<uint64_t> publicationIDs) {
  indexingQueue()->async([publicationIDs = std::move(publicationIDs)] {
    std::vector<std::string> identifiers;
    identifiers.reserve(publicationIDs.size());
    for (uint64_t id : publicationIDs) identifiers.push_back(searchableIdentifier(id));
    CSSearchableIndex::defaultSearchableIndex()->deleteSearchableItemsWithIdentifiers(identifiers, nullptr);
  });
}

Ref<CSSearchableItem> LXShelfSearchIndexer::searchableItemForEntry(const Entry& entry,
                                                                   const Ref<LXFileManager>& fileManager,
                                                                   const CoverLoader& coverLoader) {
  // The state is the one copied at dispatch, not read again here.
  if (entry.state != LXLocalShelfItemStateDownloaded || !fileManager) return nullptr;
  auto works = std::make_shared<LXWorks>(entry.publicationID, fileManager);
  const std::optional<std::string> title = works->title(), subtitle = works->subtitle(), author = works->author(),
                                   translator = works->translator();
  auto attributes = CSSearchableItemAttributeSet::create(kUTTypeContent);
  // The title shown is the shelf row's, while the title among the keywords is read from the works'
  // files; the two may differ.
  attributes->title = entry.title;
  for (const auto* keyword : {&title, &subtitle, &author, &translator})
    if (present(*keyword)) attributes->keywords.push_back(**keyword);
  attributes->contentDescription = contentDescription(subtitle, author, translator);
  if (coverLoader) {
    if (Ref<UIImage> cover = waitForCover(works, coverLoader)) attributes->thumbnailData = UIImagePNGRepresentation(cover);
  }
  auto item = CSSearchableItem::create(searchableIdentifier(entry.publicationID), domainIdentifier(), attributes);
  // The far date leaves an entry's end to the removals above instead of to its age.
  item->expirationDate = Date::distantFuture();
  return item;
}
