#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "notes/LXNoteItem.h"

// One chapter heading's run of rows in a notes list. A published section is
// never changed: the model grows a copy.
class LXNoteSection : public NSObject {
 public:
  static Ref<LXNoteSection> sectionWithPackageID(int64_t packageID, std::string title);
  LXNoteSection(int64_t packageID, std::string title) : packageID_(packageID), title_(std::move(title)) {}

  // The same package id and title, with its own copy of the items.
  Ref<LXNoteSection> copy() const;

  int64_t packageID() const { return packageID_; }
  const std::string& title() const { return title_; }
  const std::vector<Ref<LXNoteItem>>& items() const { return items_; }
  std::vector<Ref<LXNoteItem>>& mutableItems() { return items_; }

 private:
  int64_t packageID_;
  std::string title_;
  std::vector<Ref<LXNoteItem>> items_;
};
