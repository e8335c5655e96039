/*
 * Makes sections and copies them; a copy has its own item vector but shares the item objects
 * themselves.
 */
#include "notes/LXNoteSection.h"

Ref<LXNoteSection> LXNoteSection::sectionWithPackageID(int64_t packageID, std::string title) {
  return std::make_shared<LXNoteSection>(packageID, std::move(title));
}

Ref<LXNoteSection> LXNoteSection::copy() const {
  auto section = std::make_shared<LXNoteSection>(packageID_, title_);
  section->items_ = items_;
  return section;
}
