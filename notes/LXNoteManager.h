#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "data/LXWorks.h"
#include "notes/LXNoteSection.h"
#include "platform/dispatch/DispatchQueue.h"
#include "reader/core/chapter/LXWorksContext.h"

class LXNoteManager;

class LXNoteManagerDelegate {
 public:
  virtual ~LXNoteManagerDelegate() = default;
  // On main, after every publish of sections.
  virtual void noteManagerDidUpdate(LXNoteManager& /*manager*/) {}
};

enum LXNoteManagerMode : uint64_t {
  LXNoteManagerModeLocal = 0,       // the works is on the shelf: notes come from its stores
  LXNoteManagerModeNotOnShelf = 1,  // nothing loads
};

// A paged list of one works' notes, grouped into sections by the heading that
// covers them. Reading, waiting for the reader core and grouping run on the
// manager's own serial queue; main receives finished arrays. Published sections
// are never changed in place, so the screen shows them while the next array is
// built. Subclasses read one store.
class LXNoteManager : public NSObject {
 public:
  using Sections = std::vector<Ref<LXNoteSection>>;
  // Rows a load adds; one more is read to learn whether more follow.
  static constexpr uint64_t kPageSize = 20;
  // How long a reload waits, on the clock, for the reader core to prepare the
  // chapters before it lists what it can.
  static constexpr double kReaderPreparationLimit = 30;

  // The queue is named "<className>#<worksID>".
  LXNoteManager(const char* className, uint64_t worksID);
  ~LXNoteManager() override;

  // --- Main thread.
  // Nothing until the first publish.
  std::shared_ptr<const Sections> sections() const;
  bool hasMore() const;
  uint64_t worksID() const { return worksID_; }
  LXNoteManagerMode mode() const { return mode_; }
  const Weak<LXNoteManagerDelegate>& delegate() const { return delegate_; }
  void setDelegate(Weak<LXNoteManagerDelegate> delegate) { delegate_ = std::move(delegate); }
  // The item of a row of the published sections; nullptr beyond them.
  Ref<LXNoteItem> itemAt(int64_t section, int64_t row) const;

  // Whether a reload waits for the reader core to prepare the chapters.
  bool isWaitingForReaderPreparation() const { return waiting_.load(std::memory_order_acquire); }

  // Decides the mode from the shelf and, for a works on it, lists the notes
  // again from the start, as many as were loaded and at least a page.
  void reload();
  // Appends the next page (no wait for the reader core).
  void loadMore();
  // Removes the note from its store, then reloads.
  virtual void deleteNoteWithUUID(const std::string& /*UUID*/) {}
  // The heading the item is listed under; nullopt leaves the item out.
  virtual std::optional<std::string> sectionTitleWithItem(const LXNoteItem& item);
  virtual Ref<LXWorks> works() { return nullptr; }
  // One page of the store, in reading order.
  virtual std::vector<Ref<LXNoteRow>> localNotesWithRange(uint64_t offset, uint64_t limit) = 0;

  // Groups items into runs of equal headings on top of `base` (unchanged: a
  // base section that grows is copied first); items the base's last section
  // already holds, and items without heading, are dropped.
  Sections lx_buildSectionsWithItems(const std::vector<Ref<LXNoteItem>>& items, const Sections* base);

 protected:
  // The works context of the works on the shelf, or nullptr.
  Ref<LXWorksContext> shelfWorksContext() const;
  // The store of the works made once, with the works context as its data
  // source; `worksContext` keeps the context.
  template <class Store>
  Ref<Store> storeMadeOnce(std::mutex& mutex, Ref<Store>& store, Ref<LXWorksContext>& worksContext) {
    std::lock_guard lock(mutex);
    if (!store) {
      worksContext = shelfWorksContext();
      store = Store::managerWithWorksID(worksID());
      if (store && worksContext) store->addDataSource(worksContext);
    }
    return store;
  }

 private:
  struct Published {
    Sections sections;
    bool hasMore = false;
  };
  static void reloadOnQueue(const Weak<LXNoteManager>& weak);
  static void loadMoreOnQueue(const Weak<LXNoteManager>& weak);
  // Starts the chapter preparation of the works' reader context and waits for
  // it, for the reader context's release, for the manager's, or for the limit.
  static void waitForReaderPreparation(const Weak<LXNoteManager>& weak);
  // The last published pair, for the queue.
  std::shared_ptr<const Published> snapshot() const;
  static uint64_t lx_numberOfLoadedItems(const Published* published);
  // Hands the pair to main, waiting until main took it.
  void lx_finalizeUpdatesWithSections(Sections sections, bool hasMore);

  const uint64_t worksID_;
  Ref<DispatchQueue> queue_;
  LXNoteManagerMode mode_ = LXNoteManagerModeLocal;
  Weak<LXNoteManagerDelegate> delegate_;
  mutable std::mutex publishedMutex_;  // guards published_, written on main, read on the queue
  std::shared_ptr<const Published> published_;
  std::atomic<bool> waiting_{false};
};
