/*
 * Serves the notes list of one works from its local annotation store. Reading, deleting and
 * looking up titles all go through localManager(), which makes the store and the works context
 * together under a mutex. Titles are then resolved through the context's reader.
 */
#include "notes/LXAnnotationNoteManager.h"

Ref<LXAnnotationNoteManager> LXAnnotationNoteManager::initWithWorksID(uint64_t worksID, int64_t type) {
  return std::make_shared<LXAnnotationNoteManager>(worksID, type);
}

std::optional<std::string> lx_noteSectionTitle(const Ref<LXWorksContext>& worksContext, int64_t packageIndex,
                                               int64_t paragraphID, int64_t paragraphOffset) {
  Ref<LXExtendedReaderContext> reader = worksContext ? worksContext->readerContext() : nullptr;
  // Negative positions are refused before the casts below; -1 would otherwise become the largest
  // uint64_t.
  if (!reader || packageIndex < 0 || paragraphID < 0 || paragraphOffset < 0) return std::nullopt;
  return reader->textOfHeaderForParagraphWithBlockID(uint64_t(paragraphID), uint64_t(paragraphOffset),
                                                     uint64_t(packageIndex));
}

Ref<LXLocalAnnotationManager> LXAnnotationNoteManager::localManager() {
  return storeMadeOnce(storeMutex_, localManager_, worksContext_);
}

std::vector<Ref<LXNoteRow>> LXAnnotationNoteManager::localNotesWithRange(uint64_t offset, uint64_t limit) {
  std::vector<Ref<LXNoteRow>> notes;
  Ref<LXLocalAnnotationManager> store = localManager();
  if (!store) return notes;
  for (Ref<LXAnnotation>& annotation : store->annotationsWithType(type_, offset, limit))
    notes.push_back(std::move(annotation));
  return notes;
}

void LXAnnotationNoteManager::deleteNoteWithUUID(const std::string& UUID) {
  if (Ref<LXLocalAnnotationManager> store = localManager()) store->deleteAnnotationWithUUID(UUID);
  // The list is reloaded even when there was no store to delete from.
  reload();
}

std::optional<std::string> LXAnnotationNoteManager::sectionTitleWithItem(const LXNoteItem& item) {
  auto annotation = std::dynamic_pointer_cast<LXAnnotation>(item.localNote());
  if (!annotation) return std::nullopt;
  // The result is dropped on purpose: the call gets worksContext_ made, which nothing else in this
  // class sets. works() relies on the same step.
  localManager();
  return lx_noteSectionTitle(worksContext_, annotation->packageIndex(), annotation->paragraphIDOfStartPoint(),
                             annotation->paragraphOffsetOfStartPoint());
}

Ref<LXWorks> LXAnnotationNoteManager::works() {
  localManager();
  return worksContext_ ? worksContext_->works() : nullptr;
}
