// The control center's questions about pages and table-of-contents entries,
// and the end of a knob drag. Its "chapters" are the context's
// table-of-contents items, which may point anywhere inside a chapter.
#include <cmath>

#include "foundation/HVKLogger.h"
#include "reader/core/chapter/LXReaderQorTableOfContentsItem.h"
#include "reader/screen/LXReaderViewController.h"

namespace {

// The caller picks the level: the passive questions pass 4, the end of a knob drag passes 3. An
// item without a title is logged with an empty one.
void warnUnrecognizedItem(int level, const LXReaderQorTableOfContentsItem& item) {
  HVKLogger::sharedLogger()->logWithLevel(level, "Unrecognized table-of-contents item \"%s\".",
                                          item.title().value_or("").c_str());
}

}  // namespace

// Turns an entry into a block that the laid-out chapter knows: block 0 means the chapter's
// beginning, a paragraph stands for itself, a container for its first paragraph. Callers must
// first check tableOfContentsItemHasChapter and rule out a placeholder chapter, because the
// context is asked about the chapter's text straight away. An entry that fits none of these is
// logged and gives nullopt.
std::optional<uint64_t> LXReaderViewController::startBlockIDOfTableOfContentsItem(
    const LXReaderQorTableOfContentsItem& item, int warningLevel) {
  const uint64_t chapter = item.chapterIndex();
  if (item.blockID() == 0) {
    uint64_t blockID = 0;
    uint64_t relative = 0;
    // The offset inside the paragraph is dropped: callers go to character 0 of the block returned.
    if (context_->getBlockIDForParagraphOfFirstLineForPageAtIndex(&blockID, &relative, 0, chapter)) return blockID;
    warnUnrecognizedItem(warningLevel, item);
    return std::nullopt;
  }
  if (context_->indexOfParagraphWithBlockID(item.blockID(), chapter) != LXReaderQorNotFound) return item.blockID();
  // An entry may name a container (a section) rather than a paragraph: it starts at its first paragraph.
  std::optional<std::vector<uint64_t>> inside = context_->blockIDsForContainerWithID(item.blockID(), chapter);
  if (inside && !inside->empty()) return inside->front();
  warnUnrecognizedItem(warningLevel, item);
  return std::nullopt;
}

// Checks the two indexes and nothing else; whether the chapter is loaded or the block exists is
// left to the callers. With 12 chapters, index 11 passes and 12 does not.
bool LXReaderViewController::tableOfContentsItemHasChapter(const LXReaderQorTableOfContentsItem& item) const {
  return item.chapterIndex() != LXReaderQorNotFound && item.blockID() != LXReaderQorNotFound &&
         item.chapterIndex() < context_->numberOfChapters();
}

// NaN is the control center's way to ask for the current page; another value is a position along
// the whole publication. NaN before a current page is known gives nullopt, which callers turn into
// their own "nothing" answer.
std::optional<NSIndexPath> LXReaderViewController::indexPathForProgressOrCurrentPage(float progress) {
  if (std::isnan(progress) && indexPathForCurrentPage_) return indexPathForCurrentPage_;
  if (!readerView_ || std::isnan(progress)) return std::nullopt;
  return readerView_->indexPathForProgress(progress);
}

uint64_t LXReaderViewController::numberOfProgressSlidablePagesInControlCenter(LXReaderControlCenterInterface&) {
  return readerView_ ? readerView_->numberOfPages() : 0;
}

uint64_t LXReaderViewController::numberOfProgressSlidableChaptersInControlCenter(
    LXReaderControlCenterInterface& controlCenter) {
  if (!context_) return 0;
  if (!context_->publication()->isCompositePublication()) {
    // Only the entries before the first unreachable one can be slid to.
    const std::set<uint64_t> unavailable = indexesOfUnavailableChaptersInControlCenter(controlCenter);
    if (!unavailable.empty()) return *unavailable.begin();
  }
  return context_->numberOfTableOfContentsItems();
}

std::set<uint64_t> LXReaderViewController::indexesOfUnavailableChaptersInControlCenter(
    LXReaderControlCenterInterface&) {
  std::set<uint64_t> unavailable;
  if (!context_) return unavailable;
  const uint64_t count = context_->numberOfTableOfContentsItems();
  for (uint64_t i = 0; i < count; ++i) {
    Ref<LXReaderQorTableOfContentsItem> item = context_->tableOfContentsItemAtIndex(i);
    // The order of the tests matters: the status may be asked for an existing chapter only, and
    // the start block needs a chapter that is not a placeholder. An unresolved entry logs a
    // warning on each call.
    if (!item || !tableOfContentsItemHasChapter(*item) ||
        context_->statusForChapterAtIndex(item->chapterIndex()) == LXReaderContextChapterStatusPlaceholder ||
        !startBlockIDOfTableOfContentsItem(*item, 4))
      unavailable.insert(i);
  }
  return unavailable;
}

std::string LXReaderViewController::controlCenterTitleForProgressSlidableChapterAtIndex(
    LXReaderControlCenterInterface&, uint64_t index) {
  if (!context_) return "";
  // No current chapter shows the publication's title instead.
  if (index == LXReaderQorNotFound) return context_->publication()->publicationTitle();
  Ref<LXReaderQorTableOfContentsItem> item = context_->tableOfContentsItemAtIndex(index);
  return item ? item->title().value_or("") : "";
}

float LXReaderViewController::controlCenterProgressForProgressSlidableChapterAtIndex(LXReaderControlCenterInterface&,
                                                                                     uint64_t index) {
  if (!context_ || !readerView_ || index == LXReaderQorNotFound) return 0;
  Ref<LXReaderQorTableOfContentsItem> item = context_->tableOfContentsItemAtIndex(index);
  if (!item) return 0;
  // An entry that points to no chapter is placed at the very end, whereas one whose block cannot
  // be resolved is placed at the start, with 0.
  if (!tableOfContentsItemHasChapter(*item)) return 1;
  const uint64_t chapter = item->chapterIndex();
  // A placeholder chapter has no paragraphs to search, so its first page stands for the entry.
  if (context_->statusForChapterAtIndex(chapter) == LXReaderContextChapterStatusPlaceholder)
    return readerView_->progressForIndexPath(indexPathForPage(0, chapter));
  std::optional<uint64_t> blockID = startBlockIDOfTableOfContentsItem(*item, 4);
  if (!blockID) return 0;
  // Start and end are both character 0 of the block, for example {4, 37, 0, 37, 0} for block 37 of
  // chapter 4. The lookup reads the chapter and the start.
  std::optional<NSIndexPath> indexPath = indexPathForExternalLocation({chapter, *blockID, 0, *blockID, 0});
  return indexPath ? readerView_->progressForIndexPath(*indexPath) : 0;
}

uint64_t LXReaderViewController::controlCenterIndexOfProgressSlidablePageForPageWithProgress(
    LXReaderControlCenterInterface&, float progress) {
  std::optional<NSIndexPath> indexPath = indexPathForProgressOrCurrentPage(progress);
  return indexPath ? readerView_->pageNumberForIndexPath(*indexPath) : LXReaderQorNotFound;
}

uint64_t LXReaderViewController::controlCenterIndexOfProgressSlidableChapterForPageWithProgress(
    LXReaderControlCenterInterface&, float progress) {
  std::optional<NSIndexPath> indexPath = indexPathForProgressOrCurrentPage(progress);
  if (!indexPath || !context_) return LXReaderQorNotFound;
  // The context chooses the entry that the page belongs to, and that entry is then turned back
  // into its index in the list.
  Ref<LXReaderQorTableOfContentsItem> item =
      context_->tableOfContentsItemForPageAtIndex(indexPathPage(*indexPath), indexPathChapter(*indexPath));
  return item ? context_->indexOfTableOfContentsItem(*item) : LXReaderQorNotFound;
}

std::string LXReaderViewController::controlCenterTitleForPageWithProgress(LXReaderControlCenterInterface&,
                                                                          float progress) {
  if (!context_) return "";
  std::optional<NSIndexPath> indexPath = indexPathForProgressOrCurrentPage(progress);
  if (!indexPath) return context_->publication()->publicationTitle();
  return context_->textOfHeaderForPageAtIndex(indexPathPage(*indexPath), indexPathChapter(*indexPath));
}

// Prefers the start of the chapter the control center shows over the raw knob position, so letting
// go lands on an entry's beginning. The progress is used when there is no such chapter or its
// entry leads nowhere.
void LXReaderViewController::controlCenterDidEndDraggingProgressBarKnob(LXReaderControlCenterInterface& controlCenter) {
  if (!context_ || !readerView_) return;
  std::optional<NSIndexPath> indexPath;
  const uint64_t index = controlCenter.indexForCurrentChapter();
  if (index != LXReaderQorNotFound) {
    Ref<LXReaderQorTableOfContentsItem> item = context_->tableOfContentsItemAtIndex(index);
    if (item && tableOfContentsItemHasChapter(*item)) {
      const uint64_t chapter = item->chapterIndex();
      const bool placeholder =
          context_->statusForChapterAtIndex(chapter) == LXReaderContextChapterStatusPlaceholder;
      // A placeholder in a publication that is not composite sets no index path here, so the
      // knob's progress decides further down.
      if (placeholder && context_->publication()->isCompositePublication()) {
        indexPath = indexPathForPage(0, chapter);
      } else if (!placeholder) {
        if (std::optional<uint64_t> blockID = startBlockIDOfTableOfContentsItem(*item, 3))
          indexPath = indexPathForExternalLocation({chapter, *blockID, 0, *blockID, 0});
      }
    }
  }
  if (!indexPath) indexPath = readerView_->indexPathForProgress(controlCenter.progress());
  if (!indexPath) return;
  // The scroll must not move the knob back while it reports the new page.
  flags_.progressBarKnobDragging = true;
  // The flag is up just for the length of this call, hence no animation: offset changes reported
  // after it is cleared would reach setProgress in readerViewContentOffsetDidChange.
  readerView_->scrollToPageAtIndexPath(*indexPath, false);
  flags_.progressBarKnobDragging = false;
}

void LXReaderViewController::controlCenterDidClickTableOfContentsButton(LXReaderControlCenterInterface&) {
  if (!context_) {
    HVKLogger::sharedLogger()->logWithLevel(4, "In \"%s\", reader context is nil.",
                                            "controlCenterDidClickTableOfContentsButton:");
    return;
  }
  // The answers hold the reader weakly, so the contents screen does not keep it alive. Once the
  // reader is gone they return false, LXReaderQorNotFound and false.
  Weak<LXReaderViewController> weak = weakSelfAs<LXReaderViewController>();
  LXReaderTableOfContentsAnswers answers;
  answers.currentPage = [weak](uint64_t* page, uint64_t* chapter) {
    Ref<LXReaderViewController> self = weak.lock();
    return self && self->readerTableOfContentsGetIndexOfCurrentPage(page, chapter);
  };
  answers.pageNumber = [weak](const LXReaderExternalLocation& location) {
    Ref<LXReaderViewController> self = weak.lock();
    return self ? self->readerTableOfContentsPageNumberForExternalLocation(location) : LXReaderQorNotFound;
  };
  answers.select = [weak](const LXReaderExternalLocation& location) {
    Ref<LXReaderViewController> self = weak.lock();
    return self && self->readerTableOfContentsDidSelectExternalLocation(location);
  };
  if (Ref<UIViewController> contents = LXReaderScreenNeighbours::makeTableOfContents(context_, std::move(answers)))
    presentViewController(contents, true);
}
