#pragma once

#include <mutex>

#include "data/LXLocalBookmarkManager.h"
#include "notes/LXNoteManager.h"

// The bookmarks of one works.
class LXBookmarkNoteManager : public LXNoteManager {
 public:
  static Ref<LXBookmarkNoteManager> initWithWorksID(uint64_t worksID);
  explicit LXBookmarkNoteManager(uint64_t worksID) : LXNoteManager("LXBookmarkNoteManager", worksID) {}

  // The works' store, with the works context as its data source; made on first use.
  Ref<LXLocalBookmarkManager> localManager();

  std::vector<Ref<LXNoteRow>> localNotesWithRange(uint64_t offset, uint64_t limit) override;
  // Marks the bookmark deleted for upload.
  void deleteNoteWithUUID(const std::string& UUID) override;
  std::optional<std::string> sectionTitleWithItem(const LXNoteItem& item) override;
  Ref<LXWorks> works() override;

 private:
  std::mutex storeMutex_;  // the store is made on the queue or on main, whichever asks first
  Ref<LXLocalBookmarkManager> localManager_;
  Ref<LXWorksContext> worksContext_;
};
