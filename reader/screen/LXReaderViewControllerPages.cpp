// The page views of the paging view and the marks cached on typeset pages.
#include <algorithm>
#include <cmath>
#include <map>

#include "foundation/HVKLogger.h"
#include "foundation/ZKFatal.h"
#include "reader/core/chapter/LXReaderQorPlaceholderChapter.h"
#include "reader/core/context/LXReaderRenderingIntent.h"
#include "reader/screen/LXReaderContentPageView.h"
#include "reader/screen/LXReaderPageHeaderView.h"
#include "reader/screen/LXReaderViewController.h"

namespace {

// Affects the wording of the log alone: 0 to 2 are called unexpected, 3 and above unrecognized.
bool isUnexpectedStatus(uint64_t status) { return status <= 2; }

void logUnexpectedPurchasableStatus(uint64_t status) {
  HVKLogger::sharedLogger()->logWithLevel(4,
                                          isUnexpectedStatus(status) ? "Unexpected purchasable status %llu."
                                                                     : "Unrecognized purchasable status %llu.",
                                          static_cast<unsigned long long>(status));
}

}  // namespace

// --- Paging view answers

uint64_t LXReaderViewController::numberOfChaptersInReaderView(LXReaderView&) {
  // Reporting no chapters until the data is ready keeps the paging view from asking for pages,
  // even if a context already exists.
  if (!context_ || !isDataReady()) return 0;
  return context_->numberOfChapters();
}

uint64_t LXReaderViewController::numberOfPagesInChapter(LXReaderView&, uint64_t chapter) {
  return context_ ? context_->numberOfPagesInChapter(chapter) : 0;
}

// Pages on screen drop their rendering before the reload, so old content is not taken for the new
// layout. Placeholder pages have no rendering to drop.
void LXReaderViewController::readerViewWillReloadData(LXReaderView& readerView) {
  for (const Ref<LXReaderPageView>& view : readerView.visibleViews())
    if (auto* page = dynamic_cast<LXReaderContentPageView*>(view.get())) page->invalidateRendering();
}

// Remembers the kind under the view's address, because the view itself does not tell it.
// displayView needs the entry to bind the page and reloadEndingPages to find ending pages;
// didEndDisplayingView removes it. The key is a plain pointer and does not keep the view alive.
Ref<LXReaderPageView> LXReaderViewController::placeholderPage(LXReaderPlaceholderPageKind kind) {
  Ref<LXReaderPageView> page = LXReaderScreenNeighbours::makePlaceholderPage(kind);
  placeholderKinds_[page.get()] = kind;
  return page;
}

// Picks the kind of view for a page but does not fill it; displayView does that later. Ready
// chapters get a reusable content page. For placeholders the purchase state is examined first and
// the identity of the placeholder chapter second, so a chapter for sale shows the purchase page.
// Whatever fits no case ends as the corrupted page. The context must exist, which holds as long as
// pages are requested for reported chapters, since without one none are reported.
Ref<LXReaderPageView> LXReaderViewController::viewForPageAtIndexPath(LXReaderView& readerView, NSIndexPath indexPath) {
  const uint64_t chapterIndex = indexPathChapter(indexPath);
  const LXReaderContextChapterStatus status = context_->statusForChapterAtIndex(chapterIndex);
  if (status == LXReaderContextChapterStatusReady)
    return LXReaderPageView::dequeueReusableViewInReaderView<LXReaderContentPageView>(readerView, indexPath);
  if (status == LXReaderContextChapterStatusMalformed) return corruptedPage();
  // Ready and malformed are handled above, so a status other than placeholder is unknown here. It
  // is logged and shown as damage.
  if (status != LXReaderContextChapterStatusPlaceholder) {
    HVKLogger::sharedLogger()->logWithLevel(4, "Unrecognized chapter status %llu.",
                                            static_cast<unsigned long long>(status));
    return corruptedPage();
  }
  const Ref<LXReaderQorPublication>& publication = context_->publication();
  Ref<LXReaderQorChapter> chapter = context_->chapterAtIndex(chapterIndex);
  if (publication->isCompositePublication()) {
    // In a composite publication each chapter carries its own purchase status. LXReaderQorNotFound
    // means not bought, another value leads to the corrupted page, and no status at all falls
    // through to the placeholder tests below.
    if (std::optional<uint64_t> chapterStatus = chapter->purchasableStatus()) {
      if (*chapterStatus == LXReaderQorNotFound) return placeholderPage(LXReaderPlaceholderPageKind::NotPurchased);
      // An owned chapter without its package: the corrupted page offers the download again.
      logUnexpectedPurchasableStatus(publication->purchasableStatus().value_or(0));
      return corruptedPage();
    }
  } else if (publication->purchasableStatus() == LXReaderQorNotFound && chapter->purchasableStatus() == LXReaderQorNotFound) {
    // A book read before it is bought: a chapter past its free part is for sale.
    return placeholderPage(LXReaderPlaceholderPageKind::NotPurchased);
  }
  // Placeholder chapters are recognized by equality with the well-known instances, not by a kind
  // stored in them.
  auto is = [&](const Ref<LXReaderQorChapter>& placeholder) {
    return LXReaderQorChapterIsEqual(chapter.get(), placeholder.get());
  };
  if (is(LXReaderQorChapter::publicationBeginnningPlaceholderChapter()))
    return placeholderPage(LXReaderPlaceholderPageKind::PublicationBeginning);
  if (is(LXReaderQorChapter::publicationEndingPlaceholderChapter())) {
    // A publication without a status is treated like status 0, so it gets the ordinary ending
    // page.
    const uint64_t purchasable = publication->purchasableStatus().value_or(0);
    if (purchasable == 0 || purchasable == LXReaderQorNotFound)
      return placeholderPage(LXReaderPlaceholderPageKind::PublicationEnding);
    // The publication answers only those two; anything else is shown as damage, not stopped on.
    logUnexpectedPurchasableStatus(purchasable);
    return corruptedPage();
  }
  if (is(LXReaderQorChapter::giftMessagePlaceholderChapter()))
    return placeholderPage(LXReaderPlaceholderPageKind::GiftMessage);
  if (is(LXReaderQorChapter::corruptionPlaceholderChapter())) return corruptedPage();
  HVKLogger::sharedLogger()->logWithLevel(4, "Unrecognized placeholder chapter \"%s\".",
                                          chapter ? chapter->description().c_str() : "(null)");
  return corruptedPage();
}

// Sets the header's visibility before the page is filled, so a page that scrolls in while the
// control center is open does not show its header.
void LXReaderViewController::willDisplayView(LXReaderView&, LXReaderPageView& view, NSIndexPath indexPath) {
  showOrHidePageHeaderForView(view);
  displayView(view, indexPath);
}

void LXReaderViewController::didEndDisplayingView(LXReaderView&, LXReaderPageView& view, NSIndexPath) {
  // The entry must go with the view: a later view could be created at the same address and would
  // inherit the wrong kind. For content pages there is no entry and nothing happens.
  placeholderKinds_.erase(&view);
}

// Fills a view for its index path. It runs when a page is about to appear and again for pages
// already on screen, so it has to be repeatable. Content pages get their header, footer, colour
// and a rendering request; other views are bound according to the kind recorded by
// placeholderPage.
void LXReaderViewController::displayView(LXReaderPageView& view, const NSIndexPath& indexPath) {
  if (!context_) return;
  const uint64_t chapter = indexPathChapter(indexPath);
  const uint64_t page = indexPathPage(indexPath);
  if (auto* content = dynamic_cast<LXReaderContentPageView*>(&view)) {
    content->setDelegate(selfAs<LXReaderViewController>());
    const uint64_t style = context_->themeStyleType();
    content->headerView()->setStyle(style);
    content->headerView()->setHeaderText(context_->textOfHeaderForPageAtIndex(page, chapter));
    content->headerView()->setBookmarked(hasBookmarkAtIndexPath(indexPath));
    content->footerView()->setStyle(style);
    // Number and total count pages across the whole publication, not within the chapter.
    content->footerView()->setPageNumber(readerView_->pageNumberForIndexPath(indexPath));
    content->footerView()->setNumberOfPages(readerView_->numberOfPages());
    Ref<UIColor> root = rootBackgroundColor();
    const Ref<UIColor>& current = content->backgroundColor();
    // Two null colours also count as the same. The pointer comparison comes first and spares the
    // isEqual call in the usual case of a shared colour.
    const bool same = current == root || (current && root && current->isEqual(*root));
    if (!same) {
      // The rendering is dropped just when the colour really changes, as this method also runs for
      // pages whose picture is still valid.
      content->setBackgroundColor(root);
      content->invalidateRendering();
    }
    // A neighbour loaded during the paging view's layout pass would otherwise
    // keep its header unplaced (its bookmark hint shows beside it) until shown.
    content->layoutIfNeeded();
    // Requested last, once the background and the layout of the page are settled.
    context_->renderPage(page, chapter, content->selfAs<LXReaderContentPageView>());
    return;
  }
  auto kind = placeholderKinds_.find(&view);
  // A view that placeholderPage did not record, or whose entry was already removed, is left as it
  // is.
  if (kind == placeholderKinds_.end()) return;
  // A chapter index past the end binds the page with a null chapter instead of asking the context
  // for it.
  LXReaderScreenNeighbours::bindPlaceholderPage(kind->second, view, context_->themeStyleType(),
                                                chapter < context_->numberOfChapters()
                                                    ? context_->chapterAtIndex(chapter)
                                                    : nullptr,
                                                selfAs<LXReaderViewController>());
}

void LXReaderViewController::displayViewsForVisiblePages() {
  if (!readerView_) return;
  // The paging view may have no view for a visible index path; such a page is skipped.
  for (const NSIndexPath& indexPath : readerView_->indexPathsForVisiblePages())
    if (LXReaderPageView* view = readerView_->viewForPageAtIndexPath(indexPath)) displayView(*view, indexPath);
}

// Uses transparency, not removal, so the header keeps its place in the layout and
// pageHeaderBandBottom can still measure it while the control center covers it.
void LXReaderViewController::showOrHidePageHeaderForView(LXReaderPageView& view) {
  if (auto* content = dynamic_cast<LXReaderContentPageView*>(&view))
    content->headerView()->setAlpha(showsControlCenter() ? 0 : 1);
}

void LXReaderViewController::showOrHidePageHeadersForVisibleViews() {
  if (!readerView_) return;
  for (const Ref<LXReaderPageView>& view : readerView_->visibleViews()) showOrHidePageHeaderForView(*view);
}

// Finds how far down the page headers reach, in the coordinates of the controller's view. Layout
// is forced first, because frames that are still pending would give old positions. With headers
// ending at 60 and 88 the result is 88.
double LXReaderViewController::pageHeaderBandBottom() {
  const Ref<UIView>& root = view();
  root->layoutIfNeeded();
  // A negative start tells "no content page found" from a header that really ends at 0.
  double bottom = -1;
  if (readerView_)
    for (const Ref<LXReaderPageView>& page : readerView_->visibleViews())
      if (auto* content = dynamic_cast<LXReaderContentPageView*>(page.get())) {
        const LXReaderPageHeaderView& header = *content->headerView();
        bottom = std::max(bottom, CGRectGetMaxY(header.convertRectToView(header.bounds(), root.get())));
      }
  if (bottom >= 0) return bottom;
  // No content page on screen (a beginning page): the band a content page
  // would bring, from the top of the screen where a page's header stands.
  Ref<UIView> scratch = UIView::create();
  // The header is built with an empty frame because just its intrinsic height is read; it is never
  // added to the screen here.
  return LXReaderPageHeaderView::create(CGRectZero, *scratch)->intrinsicContentSize().height;
}

// --- Bookmarks

bool LXReaderViewController::hasBookmarkAtIndexPath(const NSIndexPath& indexPath) {
  Ref<LXReaderViewControllerDataSource> dataSource = this->dataSource();
  // The data source receives the page's whole text range, from first to last line, and decides
  // whether a bookmark falls inside it. Without a data source no page is bookmarked.
  return dataSource &&
         dataSource->readerViewControllerHasBookmarkAtExternalLocation(*this, externalLocationForIndexPath(indexPath));
}

// Reports the location of the controller's current page; the view passed in is not consulted.
void LXReaderViewController::readerContentPageViewDidAddBookmark(LXReaderContentPageView&) {
  if (Ref<LXReaderViewControllerDataSource> dataSource = this->dataSource())
    dataSource->readerViewControllerDidAddBookmarkAtExternalLocation(*this, externalLocation());
}

void LXReaderViewController::readerContentPageViewDidRemoveBookmark(LXReaderContentPageView&) {
  if (Ref<LXReaderViewControllerDataSource> dataSource = this->dataSource())
    dataSource->readerViewControllerDidRemoveBookmarkAtExternalLocation(*this, externalLocation());
}

// Updates the bookmark marks in place, without rendering the pages again.
void LXReaderViewController::reloadBookmarks() {
  if (!readerView_ || !context_ || !isDataReady()) return;
  for (const NSIndexPath& indexPath : readerView_->indexPathsForVisiblePages())
    if (auto* content = dynamic_cast<LXReaderContentPageView*>(readerView_->viewForPageAtIndexPath(indexPath)))
      content->headerView()->setBookmarked(hasBookmarkAtIndexPath(indexPath));
}

// --- The ending page's questions

namespace {
// Shared by the two reload methods below. Member is a pointer to the callback's field in
// LXReaderPlaceholderPageClass, so the search for ending pages is written once.
template <class Member>
void reloadEndingPages(LXReaderView* readerView, const std::map<const LXReaderPageView*, LXReaderPlaceholderPageKind>& kinds,
                       Member member) {
  if (!readerView) return;
  const LXReaderPlaceholderPageClass pageClass =
      LXReaderScreenNeighbours::placeholderPageClass(LXReaderPlaceholderPageKind::PublicationEnding);
  // A reference into pageClass, which must therefore stay a named local until the loop is done.
  const auto& reload = pageClass.*member;
  // The callback may be unset for this page class; then there is nothing to reload.
  if (!reload) return;
  for (const Ref<LXReaderPageView>& view : readerView->visibleViews()) {
    // Content pages have no entry in kinds, and other placeholders have a different kind, so both
    // are passed over.
    auto kind = kinds.find(view.get());
    if (kind != kinds.end() && kind->second == LXReaderPlaceholderPageKind::PublicationEnding) reload(*view);
  }
}
}  // namespace

void LXReaderViewController::reloadSubscriptionStatus() {
  if (context_) reloadEndingPages(readerView_.get(), placeholderKinds_, &LXReaderPlaceholderPageClass::reloadSubscriptionStatus);
}

void LXReaderViewController::reloadUserRating() {
  if (context_) reloadEndingPages(readerView_.get(), placeholderKinds_, &LXReaderPlaceholderPageClass::reloadUserRating);
}

// --- Underlines

std::optional<LXReaderSelectionMnemonics> LXReaderViewController::underlineSelectionMnemonicsForContentPageView(
    LXReaderContentPageView& view) {
  Ref<VXPage> page = view.page();
  if (!page) return std::nullopt;
  // The cache sits on the typeset page itself. An absent value means not computed yet, while an
  // empty list is a valid answer for a page without underlines.
  if (auto cached = lx_reader_underlineSelectionMnemonics(*page)) return cached;
  LXReaderSelectionMnemonics mnemonics;
  Ref<LXReaderContext> context = boundContext();
  Ref<LXReaderViewControllerDataSource> dataSource = this->dataSource();
  if (context && dataSource) {
    // The page's location is rebuilt from the page and chapter indexes stamped on it, so this
    // works for a page that is not the current one.
    const LXReaderExternalLocation pageLocation = externalLocationForIndexPath(
        indexPathForPage(lx_reader_pageIndex(*page), lx_reader_chapterIndex(*page)));
    for (const std::optional<LXReaderExternalLocation>& underline :
         dataSource->readerViewControllerExternalLocationsForUnderlines(*this, pageLocation)) {
      const LXReaderExternalLocation l = underline.value_or(LXReaderExternalLocation{});
      // Stored locations name blocks, whereas VXTextLocation wants the paragraph's index in the
      // chapter. Both ends are looked up in the same chapter, so an underline cannot span two. One
      // stored from character 5 to 9 is passed on as 5 to 10.
      const uint64_t start = context->indexOfParagraphWithBlockID(l.blockID, l.chapterIndex);
      const uint64_t end = context->indexOfParagraphWithBlockID(l.blockID2, l.chapterIndex);
      // The stored end character is inclusive, the kit's end location exclusive.
      if (Ref<VXTextSelectionMnemonicInfo> mnemonic = context->textSelectionMnemonic(
              kUnderlineMnemonic, VXTextLocation{start, l.relativeCharacterIndex},
              VXTextLocation{end, l.relativeCharacterIndex2 + 1}, page))
        mnemonics.push_back(std::move(mnemonic));
    }
  }
  // Stored even when empty, so the data source is not asked again until reloadUnderlines clears
  // the entry.
  lx_reader_setUnderlineSelectionMnemonics(*page, mnemonics);
  return mnemonics;
}

// Draws one closed outline around the rectangles of several lines: along the left edges from the
// first rectangle to the last, then back along the right edges. Rectangles are expected in order
// of falling y. For x 10 to 100, y 40 to 60 and x 0 to 80, y 10 to 30, the left side runs (10,60),
// (10,40), (10,35), (0,35), (0,10) and the right side (80,10), (80,30), (80,35), (100,35),
// (100,60).
CGPath LXReaderViewController::underlineOutlineForRects(const std::vector<CGRect>& rects) {
  CGPath path;
  // An empty list gives an empty path, with no subpath to close.
  if (rects.empty()) return path;
  const size_t n = rects.size();
  for (size_t i = 0; i < n; ++i) {
    const CGRect& r = rects[i];
    if (i == 0) {
      path.moveToPoint({CGRectGetMinX(r), CGRectGetMaxY(r)});
    } else {
      // The current point is the previous rectangle's corner at minimum x and y. Half the gap to
      // the next rectangle is added to that one's maximum y, so the step lies midway: a gap from
      // 30 to 40 gives d = 5 and a step at 35.
      const CGPoint p = path.currentPoint();
      const double d = std::round((p.y - CGRectGetMaxY(r)) * 0.5);
      path.addLineToPoint({p.x, CGRectGetMaxY(r) + d});
      path.addLineToPoint({CGRectGetMinX(r), CGRectGetMaxY(r) + d});
    }
    path.addLineToPoint({CGRectGetMinX(r), CGRectGetMinY(r)});
  }
  // Testing before decrementing lets the unsigned counter run from n - 1 down to 0 without
  // wrapping.
  for (size_t k = n; k-- > 0;) {
    const CGRect& r = rects[k];
    if (k == n - 1) {
      path.addLineToPoint({CGRectGetMaxX(r), CGRectGetMinY(r)});
    } else {
      // Now the current point is at the maximum y of the rectangle after this one. The rounded
      // half gap is added to the same edge as on the left side, so both steps meet at the same
      // height even for odd gaps: from 30 to 35 both give 33.
      const CGPoint p = path.currentPoint();
      const double d = std::round((CGRectGetMinY(r) - p.y) * 0.5);
      path.addLineToPoint({p.x, p.y + d});
      path.addLineToPoint({CGRectGetMaxX(r), p.y + d});
    }
    path.addLineToPoint({CGRectGetMaxX(r), CGRectGetMaxY(r)});
  }
  // Closing draws the remaining edge, along the first rectangle's maximum y back to the starting
  // corner.
  path.closeSubpath();
  return path;
}

// Builds an outline for each underline that has rectangles on the page, paired with the text range
// it belongs to. The result is cached on the page and derives from the underlines, so the two
// caches must be cleared together, as reloadUnderlines does.
std::optional<LXReaderSelectionRects> LXReaderViewController::selectionRectsForContentPageView(
    LXReaderContentPageView& view) {
  Ref<VXPage> page = view.page();
  if (!page) return std::nullopt;
  std::optional<LXReaderSelectionMnemonics> underlines = underlineSelectionMnemonicsForContentPageView(view);
  if (!underlines) return std::nullopt;
  if (auto cached = lx_reader_selectionRects(*page)) return cached;
  Ref<LXReaderContext> context = boundContext();
  LXReaderSelectionRects outlines;
  for (const Ref<VXTextSelectionMnemonicInfo>& underline : *underlines) {
    // Asks again for the same range with the plain kind, whose rectangles are used for the outline
    // instead of those of the underline.
    Ref<VXTextSelectionMnemonicInfo> m =
        context ? context->textSelectionMnemonic(kPlainMnemonic, underline->storage(), page) : nullptr;
    // Underlines without rectangles are left out, so an index into the outlines need not match one
    // into the underlines. The stored range tells which text an outline covers.
    if (!m || m->numberOfRects() == 0) continue;
    std::vector<CGRect> rects;
    for (uint64_t i = 0; i < m->numberOfRects(); ++i) rects.push_back(m->rectAtIndex(i));
    outlines.emplace_back(underlineOutlineForRects(rects), m->storage());
  }
  lx_reader_setSelectionRects(*page, outlines);
  return outlines;
}

// Runs forget on the typeset pages on screen and redraws the marks of those for which it returns
// true. The callback clears the cache and says whether there was one; the marks are computed anew
// when the page asks for them.
void LXReaderViewController::forgetMarksOfVisiblePages(const std::function<bool(VXPage& page)>& forget) {
  if (!readerView_ || !context_ || !isDataReady()) return;
  for (const Ref<LXReaderPageView>& view : readerView_->visibleViews()) {
    auto* content = dynamic_cast<LXReaderContentPageView*>(view.get());
    Ref<VXPage> page = content ? content->page() : nullptr;
    if (page && forget(*page)) content->redisplayTextSelections();
  }
}

void LXReaderViewController::reloadUnderlines() {
  forgetMarksOfVisiblePages([](VXPage& page) {
    // A page whose underlines were not computed yet has nothing outdated to redraw.
    if (!lx_reader_underlineSelectionMnemonics(page)) return false;
    lx_reader_setUnderlineSelectionMnemonics(page, std::nullopt);
    lx_reader_setSelectionRects(page, std::nullopt);
    return true;
  });
}

// --- Annotations

LXReaderAnnotations LXReaderViewController::annotationsForContentPageView(LXReaderContentPageView& view) {
  Ref<VXPage> page = view.page();
  if (!page) return {};
  // As with underlines, an empty list counts as computed and an absent one does not.
  if (auto cached = lx_reader_annotations(*page)) return *cached;
  LXReaderAnnotations kept;
  Ref<LXReaderContext> context = boundContext();
  Ref<LXReaderViewControllerDataSource> dataSource = this->dataSource();
  if (context && dataSource) {
    const LXReaderExternalLocation pageLocation = externalLocationForIndexPath(
        indexPathForPage(lx_reader_pageIndex(*page), lx_reader_chapterIndex(*page)));
    LXReaderAnnotations annotations = dataSource->readerViewControllerAnnotationsAtExternalLocation(*this, pageLocation);
    // The first lines are requested just when there are annotations to place, which spares the
    // work on other pages.
    Ref<VXTextSelectionMnemonicInfo> firstLines =
        annotations.empty() ? nullptr : context->textSelectionMnemonicForFirstLinesOfParagraphsOfPage(kPlainMnemonic, page);
    if (firstLines && firstLines->numberOfRects() > 0) {
      // A badge goes on the first line, on this page, of the paragraph where the annotation ends.
      std::map<uint64_t, uint64_t> rectOfBlock;
      // Maps a paragraph's block ID to the index of its rectangle. With rectangles 0, 1 and 2 for
      // blocks 11, 15 and 18, an annotation ending in block 15 gets index 1. If a block occurred
      // twice, the later rectangle would win.
      for (uint64_t i = 0; i < firstLines->numberOfRects(); ++i) rectOfBlock[firstLines->blockIDOfRectAtIndex(i)] = i;
      for (const Ref<LXReaderAnnotation>& annotation : annotations) {
        if (!annotation) continue;
        auto it = rectOfBlock.find(annotation->externalLocation().blockID2);
        // An annotation whose last paragraph has no first line on this page is dropped from the
        // result, as there is no place for its badge.
        if (it == rectOfBlock.end()) continue;
        // Writes to the shared annotation object, so other holders of the same reference see this
        // mnemonic and index too. The two belong together: the index counts rectangles of exactly
        // this mnemonic.
        annotation->setMnemonicInfo(firstLines);
        annotation->setEffectiveMnemonicIndex(it->second);
        kept.push_back(annotation);
      }
    }
  }
  // Also stores an empty result, which then stands until reloadAnnotations forgets it.
  lx_reader_setAnnotations(*page, kept);
  return kept;
}

// Clears the annotations alone; cached underlines and their outlines stay valid.
void LXReaderViewController::reloadAnnotations() {
  forgetMarksOfVisiblePages([](VXPage& page) {
    if (!lx_reader_annotations(page)) return false;
    lx_reader_setAnnotations(page, std::nullopt);
    return true;
  });
}

// --- Content page delegate: marks

uint64_t LXReaderViewController::numberOfUnderlineSelectionsInReaderContentPageView(LXReaderContentPageView& view) {
  std::optional<LXReaderSelectionMnemonics> underlines = underlineSelectionMnemonicsForContentPageView(view);
  // A view without a typeset page counts no underlines, so the view has no index to ask about.
  return underlines ? underlines->size() : 0;
}

Ref<VXTextSelectionMnemonicInfo> LXReaderViewController::readerContentPageViewUnderlineSelectionMnemonicAtIndex(
    LXReaderContentPageView& view, uint64_t index) {
  std::optional<LXReaderSelectionMnemonics> underlines = underlineSelectionMnemonicsForContentPageView(view);
  // The mnemonic may be requested only after a count above 0, which implies a page. Having no list
  // at this point breaks that order and stops the process, whereas an index past the end merely
  // gives null.
  if (!underlines) ZKFatal("No underlines for a page that counted some.");
  return index < underlines->size() ? (*underlines)[index] : nullptr;
}

uint64_t LXReaderViewController::numberOfBackgroundSelectionsInReaderContentPageView(LXReaderContentPageView& view) {
  Ref<VXTextSelection> selection = currentTextSelection();
  Ref<VXPage> page = view.page();
  // There is at most one selection. It is matched by chapter, not by page, so a page of that
  // chapter counts it even if none of the selected text lies there.
  return selection && page && lx_reader_chapterIndex(*selection) == lx_reader_chapterIndex(*page) ? 1 : 0;
}

Ref<VXTextSelectionMnemonicInfo> LXReaderViewController::readerContentPageViewBackgroundSelectionMnemonicAtIndex(
    LXReaderContentPageView& view, uint64_t) {
  Ref<VXTextSelection> selection = currentTextSelection();
  Ref<LXReaderContext> context = boundContext();
  Ref<VXPage> page = view.page();
  // Selection, context and page are fetched anew here, so each may have gone since the count was
  // taken; null then stands for no background.
  if (!selection || !context || !page) return nullptr;
  return context->textSelectionMnemonic(kPlainMnemonic, selection, page);
}

std::vector<Ref<LXReaderAnnotation>> LXReaderViewController::annotationsInReaderContentPageView(
    LXReaderContentPageView& view) {
  return annotationsForContentPageView(view);
}

// Returns at most one annotation, the one the data source names as highlighted, and just for pages
// of its chapter.
std::vector<Ref<LXReaderAnnotation>> LXReaderViewController::highlightedAnnotationsInReaderContentPageView(
    LXReaderContentPageView& view) {
  Ref<LXReaderViewControllerDataSource> dataSource = this->dataSource();
  Ref<VXPage> page = view.page();
  if (!dataSource || !page) return {};
  Ref<LXReaderAnnotation> annotation = dataSource->highlightedAnnotationInReaderViewController(*this);
  if (!annotation || annotation->externalLocation().chapterIndex != lx_reader_chapterIndex(*page)) return {};
  return {annotation};
}

Ref<VXTextSelectionMnemonicInfo> LXReaderViewController::readerContentPageViewMnemonicOfHighlightedAnnotation(
    LXReaderContentPageView& view, const Ref<LXReaderAnnotation>& annotation) {
  Ref<VXPage> page = view.page();
  Ref<LXReaderContext> context = boundContext();
  if (!page || !context) return nullptr;
  // A null annotation is read as a default location instead of being dereferenced.
  const LXReaderExternalLocation l = annotation ? annotation->externalLocation() : LXReaderExternalLocation{};
  // Converted as for underlines: blocks become paragraph indexes, and the inclusive end character
  // gets 1 added, so 9 is passed as 10. The page argument ties the result to the page being drawn.
  return context->textSelectionMnemonic(
      kPlainMnemonic, VXTextLocation{context->indexOfParagraphWithBlockID(l.blockID, l.chapterIndex), l.relativeCharacterIndex},
      VXTextLocation{context->indexOfParagraphWithBlockID(l.blockID2, l.chapterIndex), l.relativeCharacterIndex2 + 1},
      page);
}
