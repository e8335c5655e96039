/*
 * Wraps one stored row for display and picks which of its texts is the main one. ownNote() makes
 * that choice for both content() and excerpt(), so the two always agree. An item without a row
 * answers with empty or zero values. The image takes a longer path: a global queue looks up the
 * works context and loads it, then main receives the result.
 */
#include "notes/LXNoteItem.h"

#include "app/LXAppContext.h"
#include "data/LXLocalShelfManager.h"
#include "platform/dispatch/DispatchQueue.h"
#include "reader/core/chapter/LXWorksContext.h"

Ref<LXNoteItem> LXNoteItem::itemWithNote(Ref<LXNoteRow> note) { return std::make_shared<LXNoteItem>(std::move(note)); }

std::vector<Ref<LXNoteItem>> LXNoteItem::itemsWithArrayOfNotes(const std::vector<Ref<LXNoteRow>>& notes) {
  std::vector<Ref<LXNoteItem>> items;
  items.reserve(notes.size());
  for (const Ref<LXNoteRow>& note : notes) items.push_back(itemWithNote(note));
  return items;
}

LXNoteItem::LXNoteItem(Ref<LXNoteRow> note) : localNote_(std::move(note)) {
  if (!localNote_) return;
  // Stored signed here and cast back to unsigned for the shelf lookup in loadImageWithCompletion.
  worksID_ = static_cast<int64_t>(localNote_->worksID());
  packageID_ = localNote_->packageID();
}

std::optional<std::string> LXNoteItem::ownNote() const {
  if (!localNote_) return std::nullopt;
  std::optional<std::string> note = localNote_->note();
  // An empty note counts as none. With note "" and passage "abc", content() gives "abc" and
  // excerpt() gives nullopt; with note "x" they give "x" and "abc".
  if (!note || note->empty()) return std::nullopt;
  return note;
}

std::string LXNoteItem::UUID() const { return localNote_ ? localNote_->UUID() : std::string(); }

std::string LXNoteItem::content() const {
  if (std::optional<std::string> note = ownNote()) return *note;
  return localNote_ ? localNote_->content() : std::string();
}

std::optional<std::string> LXNoteItem::excerpt() const {
  // Also covers the missing row: ownNote() is nullopt without one, so localNote_ can be
  // dereferenced below.
  if (!ownNote()) return std::nullopt;
  return localNote_->content();
}

std::string LXNoteItem::imageKey() const { return localNote_ ? localNote_->imageKey() : std::string(); }
Date LXNoteItem::time() const { return localNote_ ? localNote_->updateTime() : Date(); }
float LXNoteItem::progress() const { return localNote_ ? localNote_->progress() : 0; }
bool LXNoteItem::isPublicized() const { return localNote_ && localNote_->isPublicized(); }

void LXNoteItem::loadImageWithCompletion(std::function<void(Ref<UIImage>)> completion) {
  if (!completion) return;
  // Weak, so a queued load does not keep a discarded item alive.
  Weak<LXNoteItem> weak = weakSelfAs<LXNoteItem>();
  DispatchQueue::global()->async([weak, completion = std::move(completion)] {
    Ref<LXNoteItem> self = weak.lock();
    if (!self) return;
    Ref<UIImage> image;
    Ref<LXLocalShelfManager> shelf = LXAppContext::sharedContext()->shelfManager();
    auto context = std::dynamic_pointer_cast<LXWorksContext>(
        shelf ? shelf->worksContextWithWorksID(static_cast<uint64_t>(self->worksID())) : nullptr);
    // Without a works context or an image key the image stays null, and the completion still runs
    // with it.
    if (context && !self->imageKey().empty()) image = context->imageWithImageKey(self->imageKey(), self->packageID());
    DispatchQueue::main()->async([completion, image] { completion(image); });
  });
}
