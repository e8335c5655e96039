#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "data/LXNoteRow.h"
#include "platform/dispatch/Ref.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/NSObject.h"
#include "platform/uikit/UIImage.h"

// One row of a notes list: a stored bookmark, underline or annotation. The
// shown values are read from the record at each call.
class LXNoteItem : public NSObject {
 public:
  static Ref<LXNoteItem> itemWithNote(Ref<LXNoteRow> note);
  static std::vector<Ref<LXNoteItem>> itemsWithArrayOfNotes(const std::vector<Ref<LXNoteRow>>& notes);
  explicit LXNoteItem(Ref<LXNoteRow> note);

  const Ref<LXNoteRow>& localNote() const { return localNote_; }
  int64_t worksID() const { return worksID_; }
  int64_t packageID() const { return packageID_; }

  std::string UUID() const;
  // The reader's own text when the note has one, else the marked passage.
  std::string content() const;
  // The marked passage under a note of the reader's own; nullopt otherwise.
  std::optional<std::string> excerpt() const;
  std::string imageKey() const;
  Date time() const;
  float progress() const;
  bool isPublicized() const;

  // Loads the image the note lies on off the main thread; the completion runs
  // on main with the image or nullptr, unless the item is gone by then.
  void loadImageWithCompletion(std::function<void(Ref<UIImage>)> completion);

 private:
  // The reader's own text, when the record carries a non-empty one.
  std::optional<std::string> ownNote() const;

  Ref<LXNoteRow> localNote_;
  int64_t worksID_ = 0;
  int64_t packageID_ = 0;
};
