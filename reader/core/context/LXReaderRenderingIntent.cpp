/*
 * Implements the page and selection accessors on top of two side tables, one for pages and one for
 * selections. A getter copies the object's record under the table's lock and returns one field of
 * the copy; a setter changes one field in place and creates the record on first use. Reading an
 * object without tags therefore gives the defaults and adds nothing to the table.
 */
#include "reader/core/context/LXReaderRenderingIntent.h"

#include "reader/core/context/LXReaderAnnotation.h"
#include "reader/core/context/LXReaderContext.h"
#include "reader/core/context/LXReaderObjectTags.h"

namespace {

// The defaults here are what the getters report for an untagged page. The context is weak so that
// a page does not keep its context alive.
struct PageTags {
  Ref<UIColor> backgroundColor;
  Weak<LXReaderContext> context;
  uint64_t chapterIndex = LXReaderQorNotFound;
  uint64_t pageIndex = LXReaderQorNotFound;
  std::optional<LXReaderSelectionMnemonics> underlineSelectionMnemonics;
  std::optional<LXReaderSelectionRects> selectionRects;
  std::optional<LXReaderAnnotations> annotations;
};

struct SelectionTags {
  uint64_t chapterIndex = LXReaderQorNotFound;
};

using Pages = LXReaderObjectTags<PageTags>;

// Swaps the new value in under the table's lock and lets the old one go after
// it, since it may hold the last reference to an object.
template <class T>
void setPageTag(VXPage& page, T PageTags::*member, T value) {
  // Releasing the old value inside the lock could destroy another tagged page, whose deallocation
  // handler locks the same non-recursive mutex. After the swap the old value sits in the parameter
  // and dies once update has returned.
  Pages::update(page, [&](PageTags& tags) { std::swap(tags.*member, value); });
}

}  // namespace

Ref<UIColor> lx_reader_backgroundColor(const VXPage& page) { return Pages::get(page).backgroundColor; }
void lx_reader_setBackgroundColor(VXPage& page, Ref<UIColor> color) {
  setPageTag(page, &PageTags::backgroundColor, std::move(color));
}

// Gives nullptr both when no context was set and when the context has since been destroyed, so
// callers must test the result.
Ref<LXReaderContext> lx_reader_context(const VXPage& page) { return Pages::get(page).context.lock(); }
void lx_reader_setContext(VXPage& page, const Ref<LXReaderContext>& context) {
  setPageTag(page, &PageTags::context, Weak<LXReaderContext>(context));
}

uint64_t lx_reader_chapterIndex(const VXPage& page) { return Pages::get(page).chapterIndex; }
void lx_reader_setChapterIndex(VXPage& page, uint64_t chapterIndex) {
  setPageTag(page, &PageTags::chapterIndex, chapterIndex);
}

uint64_t lx_reader_pageIndex(const VXPage& page) { return Pages::get(page).pageIndex; }
void lx_reader_setPageIndex(VXPage& page, uint64_t pageIndex) { setPageTag(page, &PageTags::pageIndex, pageIndex); }

std::optional<LXReaderSelectionMnemonics> lx_reader_underlineSelectionMnemonics(const VXPage& page) {
  return Pages::get(page).underlineSelectionMnemonics;
}
void lx_reader_setUnderlineSelectionMnemonics(VXPage& page, std::optional<LXReaderSelectionMnemonics> mnemonics) {
  setPageTag(page, &PageTags::underlineSelectionMnemonics, std::move(mnemonics));
}

std::optional<LXReaderSelectionRects> lx_reader_selectionRects(const VXPage& page) {
  return Pages::get(page).selectionRects;
}
void lx_reader_setSelectionRects(VXPage& page, std::optional<LXReaderSelectionRects> rects) {
  setPageTag(page, &PageTags::selectionRects, std::move(rects));
}

std::optional<LXReaderAnnotations> lx_reader_annotations(const VXPage& page) {
  return Pages::get(page).annotations;
}
void lx_reader_setAnnotations(VXPage& page, std::optional<LXReaderAnnotations> annotations) {
  setPageTag(page, &PageTags::annotations, std::move(annotations));
}

uint64_t lx_reader_chapterIndex(const VXTextSelection& selection) {
  return LXReaderObjectTags<SelectionTags>::get(selection).chapterIndex;
}
void lx_reader_setChapterIndex(VXTextSelection& selection, uint64_t chapterIndex) {
  // Plain assignment is enough for a number: dropping the old value runs no destructor under the
  // lock.
  LXReaderObjectTags<SelectionTags>::update(selection, [&](SelectionTags& tags) { tags.chapterIndex = chapterIndex; });
}
