// Index paths of the paging view and reader locations, the current page, the
// saved reading position and the table of contents' answers.
#include <cfloat>
#include <cmath>
#include <limits>

#include "foundation/HVKLogger.h"
#include "reader/core/chapter/LXReaderQorPlaceholderChapter.h"
#include "reader/screen/LXReaderViewController.h"

namespace {

// The marker of table-of-contents locations that could not be resolved.
constexpr uint64_t kNSNotFound = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());

// One marked field is enough to reject the whole location, even if its chapter is valid.
bool hasNotFoundField(const LXReaderExternalLocation& l) {
  return l.chapterIndex == kNSNotFound || l.blockID == kNSNotFound || l.relativeCharacterIndex == kNSNotFound ||
         l.blockID2 == kNSNotFound || l.relativeCharacterIndex2 == kNSNotFound;
}

void warnMethodFailed(const char* method) {
  HVKLogger::sharedLogger()->logWithLevel(4, "Method \"%s\" failed.", method);
}

}  // namespace

// Describes a page as the text range from its first line to its last. Without an index path or a
// context the default location comes back; a page without text sets the chapter index alone.
LXReaderExternalLocation LXReaderViewController::externalLocationForIndexPath(
    const std::optional<NSIndexPath>& indexPath) {
  LXReaderExternalLocation location;
  // Also asked for the marks of a page on the rendering queue.
  Ref<LXReaderContext> context = boundContext();
  if (!indexPath || !context) return location;
  const uint64_t chapter = indexPathChapter(*indexPath);
  const uint64_t page = indexPathPage(*indexPath);
  // Set before the early return below, because canonicalizedPersistentExternalLocation recognizes
  // the ending page by this index.
  location.chapterIndex = chapter;
  // A chapter the context does not have reads as a placeholder: it has no text to name.
  if (chapter >= context->numberOfChapters() ||
      context->statusForChapterAtIndex(chapter) == LXReaderContextChapterStatusPlaceholder)
    return location;
  if (!context->getBlockIDForParagraphOfFirstLineForPageAtIndex(&location.blockID, &location.relativeCharacterIndex,
                                                                 page, chapter)) {
    // Clears whatever the failed call may have left in the fields. The two ends are looked up
    // separately, so a failure here does not lose the end of the page.
    location.blockID = location.relativeCharacterIndex = 0;
    warnMethodFailed("getBlockIDForParagraph:relativeCharacterIndex:ofFirstLineForPageAtIndex:inChapter:");
  }
  if (!context->getBlockIDForParagraphOfLastLineForPageAtIndex(&location.blockID2, &location.relativeCharacterIndex2,
                                                                page, chapter)) {
    location.blockID2 = location.relativeCharacterIndex2 = 0;
    warnMethodFailed("getBlockIDForParagraph:relativeCharacterIndex:ofLastLineForPageAtIndex:inChapter:");
  }
  return location;
}

// The opposite of externalLocationForIndexPath, using just the chapter and the start of the range.
// A placeholder chapter leads to its first page whatever block is named. Failures are logged,
// apart from a missing context, and give nullopt, so callers must be ready for no page.
std::optional<NSIndexPath> LXReaderViewController::indexPathForExternalLocation(
    const LXReaderExternalLocation& location) {
  if (!context_) return std::nullopt;
  const uint64_t chapter = location.chapterIndex;
  // Stored and routed locations come from outside: a chapter past the end is
  // no place in this publication, and asking its status would stop the process.
  if (chapter >= context_->numberOfChapters()) {
    HVKLogger::sharedLogger()->logWithLevel(4, "Chapter #%llu of location %s is out of range.",
                                            static_cast<unsigned long long>(chapter),
                                            LXReaderExternalLocationJSONString(location).c_str());
    return std::nullopt;
  }
  if (context_->statusForChapterAtIndex(chapter) == LXReaderContextChapterStatusPlaceholder)
    return indexPathForPage(0, chapter);
  const uint64_t page =
      context_->indexOfPageForParagraphWithBlockID(location.blockID, location.relativeCharacterIndex, chapter);
  if (page == LXReaderQorNotFound) {
    warnMethodFailed("indexOfPageForParagraphWithBlockID:relativeCharacterIndex:inChapter:");
    return std::nullopt;
  }
  // The page index comes from the context but the limit from the paging view, which has to scroll
  // there. If the view counts 4 pages, 0 to 3 pass and 4 is refused.
  if (!readerView_ || page >= readerView_->numberOfPagesInChapter(chapter)) {
    HVKLogger::sharedLogger()->logWithLevel(
        4, "Method \"%s\" returned invalid page index #%llu in chapter #%llu of publication \"%s\".",
        "indexOfPageForParagraphWithBlockID:relativeCharacterIndex:inChapter:", static_cast<unsigned long long>(page),
        static_cast<unsigned long long>(chapter), context_->publication()->publicationTitle().c_str());
    return std::nullopt;
  }
  return indexPathForPage(page, chapter);
}

LXReaderExternalLocation LXReaderViewController::externalLocation() {
  return externalLocationForIndexPath(indexPathForCurrentPage_);
}

// Follows the scrolling and keeps the current page up to date. The offsets arrive as strings in
// the change record; a value that is not a string counts as the zero point.
void LXReaderViewController::readerViewContentOffsetDidChange(const NSKeyValueChangeRecord& change) {
  const CGPoint newOffset = change.newValue.isString() ? CGPointFromString(change.newValue.string()) : CGPoint{};
  const CGPoint oldOffset = change.oldValue.isString() ? CGPointFromString(change.oldValue.string()) : CGPoint{};
  // Pages lie side by side, so a purely vertical change cannot alter the current page.
  if (std::fabs(newOffset.x - oldOffset.x) < DBL_EPSILON) return;
  const std::vector<NSIndexPath> inView = readerView_->indexPathsForPagesInRect(readerView_->bounds());
  // In the middle of a swipe two pages are in view and the old one stays current; the change
  // happens once a single page fills the bounds.
  if (inView.size() != 1) return;
  const NSIndexPath candidate = inView.front();
  if (indexPathForCurrentPage_ == candidate) return;
  // The assignment runs inside the change block so that observers of "externalLocation", which is
  // computed from this field, are told about it.
  changeValueForKey("externalLocation", [&] { indexPathForCurrentPage_ = candidate; });
  if (!flags_.progressBarKnobDragging && showsControlCenter())
    readerControlCenter_->setProgress(readerView_->progressForIndexPath(candidate));
}

void LXReaderViewController::observeValueForKeyPath(const std::string& keyPath, NSObject* object,
                                                    const NSKeyValueChangeRecord& change, void* context) {
  // Changes of other objects or key paths belong to the base class and must be passed on.
  if (object == readerView_.get() && keyPath == "contentOffset") {
    readerViewContentOffsetDidChange(change);
    return;
  }
  UIViewController::observeValueForKeyPath(keyPath, object, change, context);
}

void LXReaderViewController::setExternalLocation(const LXReaderExternalLocation& location, bool animated) {
  std::optional<NSIndexPath> indexPath = indexPathForExternalLocation(location);
  if (!indexPath) return;
  // Stored before scrolling: on a direct jump to this page the offset observer finds it already
  // current and returns, without notifying observers or moving the knob.
  indexPathForCurrentPage_ = indexPath;
  readerView_->scrollToPageAtIndexPath(*indexPath, animated);
}

float LXReaderViewController::progressForExternalLocation(const LXReaderExternalLocation& location) {
  std::optional<NSIndexPath> indexPath = indexPathForExternalLocation(location);
  // NaN means that the location has no page, as 0 is a real progress. Test it with isnan, since
  // NaN equals nothing, itself included.
  if (!indexPath) return std::numeric_limits<float>::quiet_NaN();
  return readerView_->progressForIndexPath(*indexPath);
}

uint64_t LXReaderViewController::pageNumberForExternalLocation(const LXReaderExternalLocation& location) {
  std::optional<NSIndexPath> indexPath = indexPathForExternalLocation(location);
  if (!indexPath) return LXReaderQorNotFound;
  return readerView_->pageNumberForIndexPath(*indexPath);
}

// Gives the position to save. On the publication's ending placeholder it names the last page of
// the chapter before, which has text to return to. For example, with the ending at chapter 9 and
// 20 pages in chapter 8, the result is page 19 of chapter 8. In other cases the current location
// is returned unchanged.
LXReaderExternalLocation LXReaderViewController::canonicalizedPersistentExternalLocation() {
  const LXReaderExternalLocation location = externalLocation();
  if (!context_) return location;
  const uint64_t k = location.chapterIndex;
  // Chapter 0 has no chapter before it, and k - 1 would wrap around.
  if (k == 0 || k >= context_->numberOfChapters()) return location;
  if (context_->statusForChapterAtIndex(k) != LXReaderContextChapterStatusPlaceholder) return location;
  Ref<LXReaderQorChapter> chapter = context_->chapterAtIndex(k);
  if (!LXReaderQorChapterIsEqual(chapter.get(), LXReaderQorChapter::publicationEndingPlaceholderChapter().get()))
    return location;
  if (context_->statusForChapterAtIndex(k - 1) != LXReaderContextChapterStatusReady) return location;
  const uint64_t pages = context_->numberOfPagesInChapter(k - 1);
  // Without this, pages - 1 would wrap around for an empty chapter.
  if (pages == 0) return location;
  return externalLocationForIndexPath(indexPathForPage(pages - 1, k - 1));
}

// No saved location means the very first page. A saved one that cannot be resolved gives nullopt
// instead, so that the caller can log it before falling back.
std::optional<NSIndexPath> LXReaderViewController::indexPathForPersistentExternalLocation() {
  Ref<LXReaderViewControllerDataSource> dataSource = this->dataSource();
  std::optional<LXReaderExternalLocation> location =
      dataSource ? dataSource->readerViewControllerShouldRestorePersistentExternalLocation(*this) : std::nullopt;
  if (!location) return indexPathForPage(0, 0);
  // A location with LXReaderQorNotFound as block or character names a chapter alone and is handled
  // below, where it opens the chapter's first page.
  if (location->blockID != LXReaderQorNotFound && location->relativeCharacterIndex != LXReaderQorNotFound)
    return indexPathForExternalLocation(*location);
  if (location->chapterIndex < readerView_->numberOfChapters() &&
      readerView_->numberOfPagesInChapter(location->chapterIndex) > 0)
    return indexPathForPage(0, location->chapterIndex);
  return std::nullopt;
}

void LXReaderViewController::restorePersistentExternalLocation(bool animated) {
  // The paging view is used below without a null check, so the view has to be loaded first.
  loadViewIfNeeded();
  const uint64_t chapters = readerView_->numberOfChapters();
  std::optional<NSIndexPath> indexPath = indexPathForPersistentExternalLocation();
  // The path is checked again because the default page and a placeholder's page come back without
  // a page count check. With 0 chapters even page 0 of chapter 0 fails here.
  if (indexPath && indexPathChapter(*indexPath) < chapters &&
      indexPathPage(*indexPath) < readerView_->numberOfPagesInChapter(indexPathChapter(*indexPath))) {
    indexPathForCurrentPage_ = indexPath;
    readerView_->scrollToPageAtIndexPath(*indexPath, animated);
    return;
  }
  HVKLogger::sharedLogger()->logWithLevel(4, "Invalid persistent external location.");
  indexPathForCurrentPage_ = indexPathForPage(0, 0);
  // Moves by offset, not by index path, as the paging view may have no page to scroll to.
  readerView_->setContentOffset(CGPoint{0, 0}, animated);
}

bool LXReaderViewController::readerTableOfContentsGetIndexOfCurrentPage(uint64_t* page, uint64_t* chapter) const {
  // On false the outputs are left untouched. Either pointer may be null if the caller does not
  // need that index.
  if (!indexPathForCurrentPage_) return false;
  if (page) *page = indexPathPage(*indexPathForCurrentPage_);
  if (chapter) *chapter = indexPathChapter(*indexPathForCurrentPage_);
  return true;
}

uint64_t LXReaderViewController::readerTableOfContentsPageNumberForExternalLocation(
    const LXReaderExternalLocation& location) {
  // Unresolved entries are sorted out before the lookup, which would log a warning for a chapter
  // out of range.
  if (hasNotFoundField(location)) return LXReaderQorNotFound;
  return pageNumberForExternalLocation(location);
}

// A location that cannot be resolved still leads somewhere: to the first page of the last chapter,
// so chapter 11 of 12. False means that there was nothing to scroll.
bool LXReaderViewController::readerTableOfContentsDidSelectExternalLocation(const LXReaderExternalLocation& location) {
  std::optional<NSIndexPath> indexPath;
  if (!hasNotFoundField(location)) indexPath = indexPathForExternalLocation(location);
  if (!indexPath) {
    if (!context_ || !readerView_ || readerView_->numberOfChapters() == 0) return false;
    indexPath = indexPathForPage(0, readerView_->numberOfChapters() - 1);
  }
  // The current page is not set here; the offset observer picks it up from the scroll and notifies
  // as it would for a swipe.
  readerView_->scrollToPageAtIndexPath(*indexPath, false);
  return true;
}
