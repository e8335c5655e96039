#pragma once

#include <mutex>

#include "data/LXLocalAnnotationManager.h"
#include "notes/LXNoteManager.h"

// The underlines (type 0) or the annotations (type 1) of one works.
class LXAnnotationNoteManager : public LXNoteManager {
 public:
  static Ref<LXAnnotationNoteManager> initWithWorksID(uint64_t worksID, int64_t type);
  LXAnnotationNoteManager(uint64_t worksID, int64_t type)
      : LXNoteManager("LXAnnotationNoteManager", worksID), type_(type) {}

  int64_t type() const { return type_; }
  // The works' store, with the works context as its data source; made on first use.
  Ref<LXLocalAnnotationManager> localManager();

  std::vector<Ref<LXNoteRow>> localNotesWithRange(uint64_t offset, uint64_t limit) override;
  void deleteNoteWithUUID(const std::string& UUID) override;
  std::optional<std::string> sectionTitleWithItem(const LXNoteItem& item) override;
  Ref<LXWorks> works() override;

 private:
  const int64_t type_;
  std::mutex storeMutex_;  // the store is made on the queue or on main, whichever asks first
  Ref<LXLocalAnnotationManager> localManager_;
  Ref<LXWorksContext> worksContext_;
};

// The heading of a position of the works context's book; nullopt without a reader context.
std::optional<std::string> lx_noteSectionTitle(const Ref<LXWorksContext>& worksContext, int64_t packageIndex,
                                               int64_t paragraphID, int64_t paragraphOffset);
