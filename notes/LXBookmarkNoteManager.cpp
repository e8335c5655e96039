/*
 * Supplies bookmark rows and section titles to the paging in LXNoteManager, and deletes single
 * bookmarks. The instance methods first go through localManager(), which gives them the store and
 * the works context behind it, and a missing store or context yields an empty result.
 */
#include "notes/LXBookmarkNoteManager.h"

#include "notes/LXAnnotationNoteManager.h"

Ref<LXBookmarkNoteManager> LXBookmarkNoteManager::initWithWorksID(uint64_t worksID) {
  return std::make_shared<LXBookmarkNoteManager>(worksID);
}

Ref<LXLocalBookmarkManager> LXBookmarkNoteManager::localManager() {
  return storeMadeOnce(storeMutex_, localManager_, worksContext_);
}

std::vector<Ref<LXNoteRow>> LXBookmarkNoteManager::localNotesWithRange(uint64_t offset, uint64_t limit) {
  std::vector<Ref<LXNoteRow>> notes;
  Ref<LXLocalBookmarkManager> store = localManager();
  if (!store) return notes;
  for (Ref<LXBookmark>& bookmark : store->bookmarksWithOffset(offset, limit)) notes.push_back(std::move(bookmark));
  return notes;
}

void LXBookmarkNoteManager::deleteNoteWithUUID(const std::string& UUID) {
  if (Ref<LXLocalBookmarkManager> store = localManager()) store->deleteBookmarkWithUUIDs({UUID}, true);
  // Reloads even when there was no store to delete from, so the sections are read again either
  // way.
  reload();
}

std::optional<std::string> LXBookmarkNoteManager::sectionTitleWithItem(const LXNoteItem& item) {
  // A record of another kind gets no title, and lx_buildSectionsWithItems then leaves the item
  // out.
  auto bookmark = std::dynamic_pointer_cast<LXBookmark>(item.localNote());
  if (!bookmark) return std::nullopt;
  // Called for its effect on worksContext_, which stays null until the store is first asked for.
  localManager();
  return lx_noteSectionTitle(worksContext_, bookmark->packageIndex(), bookmark->paragraphID(),
                             bookmark->paragraphOffset());
}

Ref<LXWorks> LXBookmarkNoteManager::works() {
  localManager();
  return worksContext_ ? worksContext_->works() : nullptr;
}
